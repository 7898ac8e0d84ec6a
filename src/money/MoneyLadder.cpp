#include "money/MoneyLadder.h"

#include <array>
#include <cstddef>

namespace {
struct Rung {
    int32_t longLadder, shortLadder;
};
// Rungs 13 to 15 of the short ladder are never reached, but they keep the long ladder's
// amounts so that a stray lookup still shows a sensible prize.
// clang-format off
constexpr std::array<Rung, 15> kRungs = {{
    {500,     500},
    {1000,    1000},
    {2000,    2000},
    {3000,    5000},
    {5000,    10000},
    {10000,   20000},
    {15000,   40000},
    {25000,   75000},
    {50000,   125000},
    {100000,  250000},
    {200000,  500000},
    {400000,  1000000},
    {800000,  800000},
    {1500000, 1500000},
    {3000000, 3000000},
}};
// clang-format on

struct Havens {
    int first, second, top;
    int32_t firstMoney, secondMoney, topMoney;
};
constexpr Havens kLongHavens{5, 10, 15, 5000, 100000, 3000000};
constexpr Havens kShortHavens{2, 7, 12, 1000, 40000, 1000000};
}  // namespace

int32_t MoneyLadder::GetMoneyForQuestion(int questNo, bool twelveRungs) {
    if (questNo < 1 || questNo > kLongRungs) return 0;
    const Rung& rung = kRungs[static_cast<size_t>(questNo - 1)];
    return twelveRungs ? rung.shortLadder : rung.longLadder;
}

int32_t MoneyLadder::GetSafeMoneyForQuestion(int questNo, bool twelveRungs) {
    const Havens& h = twelveRungs ? kShortHavens : kLongHavens;
    if (questNo >= h.top) return h.topMoney;
    if (questNo >= h.second) return h.secondMoney;
    if (questNo >= h.first) return h.firstMoney;
    return 0;
}

bool MoneyLadder::IsSafeHaven(int questNo, bool twelveRungs) {
    const Havens& h = twelveRungs ? kShortHavens : kLongHavens;
    return questNo == h.first || questNo == h.second || questNo == h.top;
}
