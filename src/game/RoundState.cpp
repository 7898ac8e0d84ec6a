/*
 * Maps answer numbers 1..4 to array indexes 0..3, checking the range before indexing.
 */
#include "game/RoundState.h"

// The excepted answer keeps its state: with 2, only indexes 0, 2 and 3 change.
void RoundState::ActivateAnswers(bool activate, int exceptAnswer) {
    for (int n = 1; n <= 4; ++n)
        if (n != exceptAnswer) answerUsable[static_cast<size_t>(n - 1)] = activate;
}

void RoundState::RemoveAnswers(const std::vector<int>& answers) {
    for (int n : answers)
        if (n >= 1 && n <= 4) answerUsable[static_cast<size_t>(n - 1)] = false;
}

bool RoundState::AnswerUsable(int answerNo) const {
    return answerNo >= 1 && answerNo <= 4 && answerUsable[static_cast<size_t>(answerNo - 1)];
}
