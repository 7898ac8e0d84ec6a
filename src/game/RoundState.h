#pragma once
// What the rules know about the question on screen beyond its record: which answers can
// still be chosen (a tap locks them all, fifty-fifty takes two away, a second-chance miss
// stays locked), which lifeline slots can be pressed, and the audience poll's shares. The
// game keeps it so that the lifelines work the same with or without a screen; presenters
// are told what changed and draw it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The four lifeline slots, in the order of the buttons.
enum class LifelineSlot { Fifty = 0, Zal = 1, Call = 2, Chance = 3 };

class RoundState {
 public:
    // Answer i + 1 can be chosen.
    std::array<bool, 4> answerUsable{};
    // The slot's button can be pressed.
    std::array<bool, 4> slotUsable{true, true, true, true};
    // The last poll's shares of answers 1..4.
    std::array<int, 4> zalShares{};

    // Every answer but `exceptAnswer` (0 for none) becomes usable or not.
    void ActivateAnswers(bool activate, int exceptAnswer);
    // Answers taken away (by fifty-fifty); numbers outside 1..4 are ignored.
    void RemoveAnswers(const std::vector<int>& answers);
    bool AnswerUsable(int answerNo) const;

    bool SlotUsable(LifelineSlot slot) const { return slotUsable[Index(slot)]; }
    void SetSlotUsable(LifelineSlot slot, bool usable) { slotUsable[Index(slot)] = usable; }

    static size_t Index(LifelineSlot slot) { return static_cast<size_t>(slot); }
};
