#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duel/DuelFixture.h"
#include "progression/GameStats.h"

namespace {

using duel_test::DuelScene;
using duel_test::Side;
using Outcome = testing::FakePing::Outcome;

// A match under way with the watchdog's continuous check restarted on scripted pings.
struct Watched {
    DuelScene d{true};
    InternetChecker& w = *d.g.watchdog;

    explicit Watched(std::vector<Outcome> pings) {
        d.Begin();
        d.NoDeparture();
        // The watchdog sees the match from the next frame on.
        d.g.t.Advance(0.125);
        EXPECT_TRUE(w.constantInternetCheckRunning());
        // A bot that never answers: the rules test the connection only when a question is
        // judged or dealt, so what happens here is the watchdog's.
        d.BotAnswers(Side::None);
        w.StopCheckingInternet();
        for (const Outcome& o : pings) d.g.t.ping->Queue(o);
        w.CheckInternetContiniously();
    }
    bool Down() const { return !d.screen.Named("ShowNoInternet").empty(); }
    // The rules' own connection test agrees with the pings from now on.
    void Unreachable() { d.g.t.reachability->SetStatus(host::ReachabilityStatus::NotReachable); }
};

// One slow ping is tolerated and a second in a row declares the network down; exactly
// 3000 ms still counts as connected; a ping that never finishes is down at its third check.
TEST(Watchdog, VerdictsOfThePings) {
    struct Case {
        const char* name;
        std::vector<Outcome> pings;
        double downBy;  // seconds after the check started; 0: never
    };
    const std::vector<Case> cases = {
        {"3500 once", {Outcome::Answered(3500), Outcome::Answered(20)}, 0},
        {"3500 twice", {Outcome::Answered(3500), Outcome::Answered(3500)}, 5.0},
        {"3000 twice", {Outcome::Answered(3000), Outcome::Answered(3000)}, 0},
        {"no answer, then fine", {Outcome::Failed(), Outcome::Answered(30)}, 0},
        {"never finishes", {Outcome::Unanswered()}, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched s(c.pings);
        if (c.downBy > 0) s.Unreachable();
        if (c.downBy > 0) {
            s.d.g.t.Advance(c.downBy - 0.25);
            EXPECT_FALSE(s.Down());
            s.d.g.t.Advance(0.5);
            ASSERT_TRUE(s.Down());
            EXPECT_EQ(s.d.screen.Named("ShowNoInternet"),
                      std::vector<std::string>{"ShowNoInternet(true)"});
            // The duel is told, both countdowns run, and the check has stopped itself.
            EXPECT_FALSE(s.d.mp.hasInternet);
            EXPECT_TRUE(s.w.countToDisconnectEnumRunning());
            EXPECT_TRUE(s.d.mp.countToDisconnectEnumRunning());
            EXPECT_FALSE(s.w.constantInternetCheckRunning());
            EXPECT_NE(s.w.pingText.find("NO INTERNET!!!"), std::string::npos);
        } else {
            s.d.g.t.Advance(12);
            EXPECT_FALSE(s.Down());
            EXPECT_TRUE(s.d.mp.hasInternet);
            EXPECT_TRUE(s.w.constantInternetCheckRunning());
            EXPECT_FALSE(s.w.countToDisconnectEnumRunning());
        }
        for (const auto& ping : s.d.g.t.ping->Sent()) EXPECT_EQ(ping->address, "192.0.2.1");
    }
}

// With the duel already counting as offline, a lost network only shows the alert.
TEST(Watchdog, AnOfflineDuelGetsOnlyTheAlert) {
    Watched s({Outcome::Failed(), Outcome::Failed()});
    s.Unreachable();
    s.d.mp.hasInternet = false;
    s.d.g.t.Advance(5.5);
    EXPECT_TRUE(s.Down());
    EXPECT_FALSE(s.w.countToDisconnectEnumRunning());
    EXPECT_FALSE(s.d.mp.countToDisconnectEnumRunning());
}

// The watchdog's own countdown loses the match 12 seconds after the network was declared
// down, unless a ping gets through first; a ping that does brings the duel back online.
TEST(Watchdog, ItsCountdownLosesTheMatchOrAPingBringsItBack) {
    {
        Watched s({Outcome::Failed(), Outcome::Failed()});
        s.Unreachable();
        s.d.g.t.Advance(5.5);
        ASSERT_TRUE(s.w.countToDisconnectEnumRunning());
        // Keep the rules' own 15-second countdown out of it.
        s.d.mp.StopCountToDisconnect();
        s.d.g.t.Advance(11.0);
        EXPECT_TRUE(s.d.mp.MatchRunning());
        s.d.g.t.Advance(2.0);
        EXPECT_FALSE(s.d.mp.MatchRunning());
        EXPECT_EQ(s.d.screen.Named("ShowResultScreen"),
                  std::vector<std::string>{"ShowResultScreen(1," + s.d.Text("disconnected") +
                                           ",0,false)"});
        // The match is over: the watchdog stops watching.
        s.d.g.t.Advance(0.25);
        EXPECT_FALSE(s.w.constantInternetCheckRunning());
        EXPECT_FALSE(s.w.countToDisconnectEnumRunning());
    }
    {
        Watched s({Outcome::Failed(), Outcome::Failed(), Outcome::Answered(40)});
        s.Unreachable();
        s.d.g.t.Advance(5.5);
        ASSERT_FALSE(s.d.mp.hasInternet);
        s.d.g.t.reachability->SetStatus(host::ReachabilityStatus::Verified);
        // The alert's reconnect starts the check again; its first ping gets through.
        s.w.CheckInternetContiniously();
        s.d.g.t.Advance(1.25);
        EXPECT_TRUE(s.d.mp.hasInternet);
        EXPECT_FALSE(s.w.countToDisconnectEnumRunning());
        EXPECT_EQ(s.d.screen.Named("ShowMpAlert").back(), "ShowMpAlert(false)");
        s.d.g.t.Advance(12.0);
        EXPECT_TRUE(s.d.mp.MatchRunning());
    }
}

// The one-time check of a search: a ping that gets through starts the search again; two
// failures show the no-internet alert without the reconnect button.
TEST(Watchdog, TheOneTimeCheck) {
    {
        DuelScene d(true);
        d.SetOnline(false);
        d.mp.StartMP();
        ASSERT_EQ(d.mp.mpStatus, "");
        d.g.t.ping->SetConnected(true);
        d.g.watchdog->CheckInternetOneTime();
        d.g.t.Advance(1.25);
        EXPECT_EQ(d.mp.mpStatus, "searching opponents");
        EXPECT_FALSE(d.g.watchdog->oneTimeInternetCheckRunning());
        d.SetOnline(true);
        d.g.t.Advance(11);
        EXPECT_TRUE(d.mp.MatchRunning());
    }
    {
        DuelScene d(true);
        d.SetOnline(false);
        d.mp.StartMP();
        d.g.watchdog->CheckInternetOneTime();
        d.g.t.Advance(5.5);
        EXPECT_EQ(d.screen.Named("ShowNoInternet"),
                  std::vector<std::string>{"ShowNoInternet(false)"});
        EXPECT_FALSE(d.g.watchdog->oneTimeInternetCheckRunning());
        // Its cancel control leaves nothing to lose: no duel is recorded.
        d.mp.CancelReconnect();
        EXPECT_EQ(d.g.stats->numberOfMultiplayerPlayed, 0);
        EXPECT_EQ(d.screen.Named("ShowResultScreen").size(), 0u);
    }
}

}  // namespace
