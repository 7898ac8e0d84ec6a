#pragma once
// The two prize ladders of the show. Rung k is question number k; the 15-rung ladder
// (havens at 5, 10, 15) is played in "classic", "time" and "daily", the 12-rung ladder
// (havens at 2, 7, 12) in "original" and in every duel.

#include <cstdint>

class MoneyLadder {
 public:
    static constexpr int kLongRungs = 15;
    static constexpr int kShortRungs = 12;

    // The prize of rung `questNo`; 0 outside 1..15.
    static int32_t GetMoneyForQuestion(int questNo, bool twelveRungs);
    // What a lost game still pays after `questNo` right answers.
    static int32_t GetSafeMoneyForQuestion(int questNo, bool twelveRungs);
    // Whether rung `questNo` is a safe haven of the ladder.
    static bool IsSafeHaven(int questNo, bool twelveRungs);
};
