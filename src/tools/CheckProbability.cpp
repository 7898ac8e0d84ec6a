/*
 * Simulates a field of bots choosing at twelve difficulties, tallies the outcomes and renders them
 * as state, JSON or a text table. Run resets the tallies, draws the departures of the whole field
 * and then takes the difficulties in turn, passing each bot still present to Think, which may hand
 * over to UseLifeline. Bots carry their spent lifelines from one difficulty to the next, while the
 * tallies are kept per difficulty. The outputs only read the tallies, so asking for them draws
 * nothing.
 */
#include "tools/CheckProbability.h"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "host/log.h"

namespace {

constexpr const char* kTag = "CheckProbability";

// A difficulty's counters in the order of CounterNames().
std::array<int32_t, 6> InOrder(const CheckProbability::Counters& c) {
    // Must keep the order of CounterNames(): the writers pair values[i] with names[i], so changing
    // one list alone would put numbers under the wrong names.
    return {c.giveRightAnswer, c.giveRandomAnswer,    c.usedLifeline,
            c.noLifeline,      c.waitedForEndOfTimer, c.quitGame};
}

}  // namespace

const std::array<CheckProbability::Thinking, CheckProbability::kDifficulties>&
CheckProbability::Table() {
    static const std::array<Thinking, kDifficulties> table = {{
        {4, 6, 9},
        {4, 7, 9},
        {4, 8, 9},
        {6, 14, 15},
        {7, 14, 20},
        {8, 14, 40},
        {8, 14, 45},
        {8, 14, 55},
        {8, 14, 75},
        {8, 14, 85},
        {8, 14, 95},
        {8, 14, 99},
    }};
    return table;
}

const std::array<const char*, 6>& CheckProbability::CounterNames() {
    static const std::array<const char*, 6> names = {"giveRightAnswer",     "giveRandomAnswer",
                                                     "usedLifeline",        "noLifeline",
                                                     "waitedForEndOfTimer", "quitGame"};
    return names;
}

void CheckProbability::Run(int bots) {
    counters_ = {};
    std::vector<Bot> all(bots > 0 ? static_cast<size_t>(bots) : 0);
    // Every departure is drawn before anyone thinks, as when the whole field was set up on
    // the first frame; a seeded run depends on that order.
    for (Bot& bot : all) PlanDeparture(bot);
    for (int difficulty = 1; difficulty <= kDifficulties; ++difficulty) {
        Counters& counters = counters_[static_cast<size_t>(difficulty - 1)];
        for (Bot& bot : all) {
            if (bot.gone) continue;
            // Checked before Think, so a bot due to leave at 5 makes its last choice at 4 and adds
            // only to quitGame here. A plan of 0 matches no difficulty, since they start at 1.
            if (bot.departureDifficulty == difficulty) {
                ++counters.quitGame;
                host::Log::Warning(kTag, "WRONG DIFFICULTY");
                bot.gone = true;
                continue;
            }
            Think(bot, difficulty, counters);
        }
    }
    host::Log::Info(kTag, "Done");
}

void CheckProbability::PlanDeparture(Bot& bot) {
    // The second number is drawn only for a bot that leaves, so how many draws this uses depends
    // on the first result. The upper end is exclusive, hence the + 1 to reach 12.
    if (random_.Range(0, 100) <= kQuitAtOrBelow)
        bot.departureDifficulty = random_.Range(1, kDifficulties + 1);
}

void CheckProbability::Think(Bot& bot, int difficulty, Counters& counters) {
    const Thinking& thinking = Table()[static_cast<size_t>(difficulty - 1)];
    const int r = random_.Range(0, 100);
    if (r < kWaitChance) {
        ++counters.waitedForEndOfTimer;
        return;
    }
    // The same draw serves both tests, so the wait chance comes off the lifeline chance: 15 at
    // difficulty 4 leaves the draws 2..14, 13 in 100, and 99 at difficulty 12 leaves 97 in 100.
    if (r < thinking.lifelineChance) {
        UseLifeline(bot, counters);
        return;
    }
    if (random_.Range(0, 100) < kRandomAnswerBelow)
        ++counters.giveRandomAnswer;
    else
        ++counters.giveRightAnswer;
}

void CheckProbability::UseLifeline(Bot& bot, Counters& counters) {
    BotProfile& p = bot.profile;
    std::vector<Lifeline> left;
    if (p.hasLifelineFifty) left.push_back(Lifeline::FiftyFifty);
    if (p.hasLifelineZal) left.push_back(Lifeline::Audience);
    if (p.hasLifelineCall) left.push_back(Lifeline::Call);
    if (p.hasLifelineEye) left.push_back(Lifeline::Eye);
    if (left.empty()) {
        // This bot is counted here and again for what it does instead, so the six counters of a
        // difficulty can add up to more than the bots that played it.
        ++counters.noLifeline;
        if (random_.Range(0, 100) < kNoLifelineWaitBelow)
            ++counters.waitedForEndOfTimer;
        else
            ++counters.giveRandomAnswer;
        return;
    }
    ++counters.usedLifeline;
    // The draw indexes only the lifelines still held, each equally likely: with just the
    // fifty-fifty spent the list is Audience, Call, Eye, and a draw of 1 takes Call.
    switch (left[static_cast<size_t>(random_.Range(0, static_cast<int>(left.size())))]) {
        case Lifeline::FiftyFifty:
            // Two answers remain and the bot picks one of them.
            p.hasLifelineFifty = false;
            ++counters.giveRandomAnswer;
            break;
        case Lifeline::Audience:
            p.hasLifelineZal = false;
            ++counters.giveRightAnswer;
            break;
        case Lifeline::Call:
            p.hasLifelineCall = false;
            ++counters.giveRightAnswer;
            break;
        case Lifeline::Eye:
            p.hasLifelineEye = false;
            break;
    }
}

const CheckProbability::Counters& CheckProbability::At(int difficulty) const {
    if (difficulty < 1 || difficulty > kDifficulties) return counters_[0];
    return counters_[static_cast<size_t>(difficulty - 1)];
}

void CheckProbability::WriteState(nlohmann::json& out) const {
    const auto& names = CounterNames();
    for (int d = 1; d <= kDifficulties; ++d) {
        const auto values = InOrder(At(d));
        for (size_t i = 0; i < names.size(); ++i) out[names[i] + std::to_string(d)] = values[i];
    }
}

std::string CheckProbability::JsonText() const {
    // ordered_json keeps the order of insertion; plain json sorts by key, which would put
    // giveRandomAnswer10 right after giveRandomAnswer1.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    const auto& names = CounterNames();
    for (int d = 1; d <= kDifficulties; ++d) {
        const auto values = InOrder(At(d));
        for (size_t i = 0; i < names.size(); ++i) out[names[i] + std::to_string(d)] = values[i];
    }
    return out.dump();
}

std::string CheckProbability::TableText() const {
    const auto& names = CounterNames();
    std::string text = "difficulty";
    for (const char* name : names) text += std::string("  ") + name;
    text += "\n";
    char cell[32];
    for (int d = 1; d <= kDifficulties; ++d) {
        std::snprintf(cell, sizeof cell, "%10d", d);
        text += cell;
        const auto values = InOrder(At(d));
        for (size_t i = 0; i < names.size(); ++i) {
            // Each column is as wide as its header name plus two blanks. The longest name takes 21
            // characters in all, which the 32-byte cell holds; a name above 29 characters would be
            // cut short.
            std::snprintf(cell, sizeof cell, "  %*d", static_cast<int>(std::strlen(names[i])),
                          values[i]);
            text += cell;
        }
        text += "\n";
    }
    return text;
}
