#pragma once
// Plays the duel bot's per-question choice for many bots at once and counts what they did at
// each difficulty, so the odds in the table can be judged by their outcome: how often a bot lets
// the clock run out, reaches for a lifeline (and finds none left), answers at random or answers
// right, and how often it leaves the match. Nothing waits: each bot thinks at difficulty 1 to 12
// in turn, as fast as the draws come.
//
//   CheckProbability check(random);
//   check.Run(100);
//   std::cout << check.TableText();

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "duel/BotProfile.h"
#include "host/random.h"

class CheckProbability {
 public:
    static constexpr int kDifficulties = 12;
    static constexpr int kDefaultBots = 100;
    // Per hundred: the chance that a bot lets the clock run out.
    static constexpr int kWaitChance = 2;
    // A bot's departure draw (0..99) at or below this makes it leave the match: 3 in 100.
    static constexpr int kQuitAtOrBelow = 2;
    // Per hundred, once a lifeline was wanted and none is left: below this the bot waits,
    // otherwise it answers at random.
    static constexpr int kNoLifelineWaitBelow = 4;
    // Per hundred, when it answers without help: below this it answers at random.
    static constexpr int kRandomAnswerBelow = 10;
    // This tool never plays a bot that means to lose.
    static constexpr bool kPlayToLose = false;

    // How a bot thinks at one difficulty: how long it would take (unused here, since nothing
    // waits) and the chance per hundred, the wait chance included, that it wants a lifeline.
    struct Thinking {
        int minSeconds;
        int maxSeconds;
        int lifelineChance;
    };
    // Difficulty 1 first. Deliberately not the match's own table.
    static const std::array<Thinking, kDifficulties>& Table();

    struct Counters {
        int32_t giveRightAnswer = 0;
        int32_t giveRandomAnswer = 0;
        int32_t usedLifeline = 0;
        int32_t noLifeline = 0;
        int32_t waitedForEndOfTimer = 0;
        int32_t quitGame = 0;
    };
    // The counter names in the order the table and the state show them.
    static const std::array<const char*, 6>& CounterNames();

    explicit CheckProbability(host::Random& random) : random_(random) {}

    // Clears the counters, then plays `bots` fresh bots through every difficulty and logs
    // "Done". A count below 1 plays none.
    void Run(int bots = kDefaultBots);

    // The counters of difficulty 1..12; difficulty 1's for anything outside that.
    const Counters& At(int difficulty) const;
    // The 72 counters by name: giveRightAnswer1, giveRandomAnswer1, ... quitGame12.
    void WriteState(nlohmann::json& out) const;
    // The same counters as one JSON object, difficulty by difficulty as the table reads.
    std::string JsonText() const;
    // One row per difficulty under a header naming the six counters.
    std::string TableText() const;

 private:
    enum class Lifeline { FiftyFifty, Audience, Call, Eye };

    struct Bot {
        BotProfile profile;
        int departureDifficulty = 0;  // 0: the bot stays to the end
        bool gone = false;
    };

    void PlanDeparture(Bot& bot);
    void Think(Bot& bot, int difficulty, Counters& counters);
    void UseLifeline(Bot& bot, Counters& counters);

    host::Random& random_;
    std::array<Counters, kDifficulties> counters_{};
};
