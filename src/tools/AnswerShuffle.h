#pragma once
// The answer shuffle every import uses. It walks k = 3, 2, 1 and swaps entry k with an
// entry drawn from 0..k-1, never from 0..k: each entry is forced off its starting place,
// so a source that always lists the right answer first never yields c = 1.

#include <array>
#include <string>

#include "questions/Quest.h"

namespace host {
class Random;
}

class AnswerShuffle {
 public:
    // Shuffles `answers` (in the order the import gives them) into a1..a4 of `quest` and
    // sets c to the 1-based place of the last entry equal to `rightAnswer`.
    static void Apply(Quest& quest, std::array<std::string, 4> answers,
                      const std::string& rightAnswer, host::Random& random);
};
