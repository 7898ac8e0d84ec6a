/*
 * Shuffles four answers and then finds the right one again by its text.
 */
#include "tools/AnswerShuffle.h"

#include <utility>

#include "host/random.h"

void AnswerShuffle::Apply(Quest& quest, std::array<std::string, 4> answers,
                          const std::string& rightAnswer, host::Random& random) {
    // Draws 0, 0, 0 turn A B C D into B C D A.
    for (int k = 3; k >= 1; --k) {
        int j = random.Range(0, k);
        // A scripted or faulty source must not push the index out of the list.
        if (j < 0 || j >= k) j = 0;
        std::swap(answers[static_cast<size_t>(k)], answers[static_cast<size_t>(j)]);
    }
    // Stays 0 when no answer equals the right text; the search must precede the moves below.
    quest.c = 0;
    for (size_t i = 0; i < answers.size(); ++i)
        if (answers[i] == rightAnswer) quest.c = static_cast<int32_t>(i + 1);
    quest.a1 = std::move(answers[0]);
    quest.a2 = std::move(answers[1]);
    quest.a3 = std::move(answers[2]);
    quest.a4 = std::move(answers[3]);
}
