#pragma once
// The content rules an edition's question database must meet before it ships: enough
// questions at every difficulty, no question twice, four distinct answers, a right
// answer and a percentage that read, unique ids, and every text fitting its box in the
// game's own font at the game's sizes, measured by the screen that draws it; the
// language's typography, a percentage inside its level's band and few bare numbers at the
// top levels. Warnings name what only a reader can tell from a choice (near-duplicates, an
// answer used too often) without holding the edition back.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/screen.h"
#include "questions/Quest.h"

namespace host {
class Settings;
}

class ContentLinter {
 public:
    // A text box: its size in design units and the font size a label starts at and may
    // shrink to.
    struct Box {
        float width = 0, height = 0, fontSize = 0, minFontSize = 0;
    };
    struct Rules {
        Box question{960, 300, 52, 34};
        Box answer{400, 110, 44, 28};
        host::Font font = host::Font::MontserratSemiBold;
        host::Font latoFont = host::Font::LatoBold;
        std::vector<std::string> latoEditions{"RU", "GR"};
        int32_t minimumPerDifficulty = 40;
        std::map<std::string, int32_t, std::less<>> minimumFor{{"EN", 100}};
        // At levels 11..15 at most this share of right answers may be bare numbers.
        double topLevelNumberShare = 0.2;
        // Two question texts this similar (NearDuplicates, 0..1) are named as near-duplicates.
        double nearDuplicate = 0.85;
        // The same right answer more often than this in an edition is named.
        int32_t sameRightAnswer = 2;

        // The "lint." settings over these defaults; a bad value is named in `problems`.
        static Rules FromSettings(const host::Settings& settings,
                                  std::vector<std::string>& problems);
        int32_t MinimumFor(std::string_view edition) const;
        host::Font FontFor(std::string_view edition) const;
    };
    struct Finding {
        std::string edition;
        bool hasId = false;
        int32_t id = 0;
        std::string rule;
        std::string message;
        bool warning = false;
        // "EN id 17 [answers] ..." ("EN [difficulty-count] ..." for the whole edition), with
        // "warning: " before the message of a warning.
        std::string Text() const;
    };

    ContentLinter(Rules rules, host::Screen& screen) : rules_(std::move(rules)), screen_(screen) {}

    std::vector<Finding> Lint(std::string_view edition, const QuestJson& database);

    // Whether `text` fits `box` at some size from the box's font size down to its minimum:
    // inside the box with no word wider than a line. `why` says what overflows when not.
    bool Fits(host::Font font, const Box& box, std::string_view text, std::string& why);

    // The box as a player who chose the largest text size sees it: the text starts that much
    // larger and shrinks no further than the game lets grown text shrink.
    static Box AtLargestTextSize(const Box& box);
    // The size `text` is drawn at in `box`: the largest from the box's font size down to its
    // minimum that fits, or the minimum when none does.
    int DrawnSize(host::Font font, const Box& box, std::string_view text);

    // What the largest text size makes of an edition's longest texts (by characters), set by
    // each Lint: the size each is drawn at, at the normal and at the largest text size.
    struct LargestTexts {
        std::string question, answer;
        int questionNormal = 0, questionLargest = 0, answerNormal = 0, answerLargest = 0;
    };
    const LargestTexts& Largest() const { return largest_; }

    // The right answers at levels 11..15 and how many of them are bare numbers, set by each
    // Lint.
    struct TopLevelNumbers {
        int32_t numbers = 0, answers = 0;
    };
    const TopLevelNumbers& TopLevel() const { return topLevel_; }

    // Trimmed, runs of blanks as one space, ASCII letters in lower case: how two texts are
    // compared for sameness.
    static std::string Normalise(std::string_view text);

    const Rules& GetRules() const { return rules_; }

 private:
    Rules rules_;
    host::Screen& screen_;
    LargestTexts largest_;
    TopLevelNumbers topLevel_;
};
