// The scripted ping and reachability that the duel's tests switch between online and offline.

#include <gtest/gtest.h>

#include "platform/testing/FakePing.h"
#include "platform/testing/FakeReachability.h"

namespace {

using host::ReachabilityStatus;
using testing::FakePing;
using Outcome = FakePing::Outcome;

// Queued outcomes are used up in sending order. The fourth ping finds the queue empty and takes
// the general round trip of 40, while the failed second one keeps the time -1.
TEST(FakePing, ConnectedPingsAnswerOnTheNextPollWithTheScriptedTimes) {
    FakePing ping;
    ping.Queue(Outcome::Answered(3500));
    ping.Queue(Outcome::Failed());
    ping.Queue(Outcome::Answered(3000));
    ping.SetRoundTripMs(40);
    std::vector<host::PingPtr> pings;
    for (int i = 0; i < 4; ++i) pings.push_back(ping.Send("8.8.8.8"));
    for (const auto& p : pings) EXPECT_FALSE(p->isDone);
    ping.Poll();
    struct Expected {
        bool failed;
        int time;
    };
    const Expected expected[] = {{false, 3500}, {true, -1}, {false, 3000}, {false, 40}};
    for (size_t i = 0; i < pings.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pings[i]->isDone);
        EXPECT_EQ(pings[i]->failed, expected[i].failed);
        EXPECT_EQ(pings[i]->time, expected[i].time);
        EXPECT_EQ(pings[i]->address, "8.8.8.8");
    }
    EXPECT_EQ(ping.Sent().size(), 4u);
}

// With no connection a ping is not failed, it simply stays in flight: a hundred polls leave both
// pending with time -1.
TEST(FakePing, WithoutAConnectionPingsNeverFinishUntilFinishedByHand) {
    FakePing ping;
    ping.SetConnected(false);
    auto lost = ping.Send("8.8.8.8");
    auto later = ping.Send("8.8.8.8");
    for (int i = 0; i < 100; ++i) ping.Poll();
    EXPECT_FALSE(lost->isDone);
    EXPECT_EQ(lost->time, -1);
    EXPECT_EQ(ping.Pending(), 2u);

    // Pings are numbered from 0 in sending order and may finish in any order; a negative time
    // finishes one as failed.
    EXPECT_TRUE(ping.Finish(1, 120));
    EXPECT_TRUE(ping.Finish(0, -1));
    EXPECT_FALSE(later->isDone);  // still only on the next Poll()
    ping.Poll();
    EXPECT_EQ(later->time, 120);
    EXPECT_TRUE(lost->failed);
    // This ping has already finished, so it cannot be finished again and its result stands.
    EXPECT_FALSE(ping.Finish(0, 5));
    EXPECT_EQ(ping.Pending(), 0u);
}

// A ping in flight when offline is forced is lost for good: lifting the override does not revive
// it, and just the ping sent afterwards is answered. SetConnected(true) has no effect while the
// override is on.
TEST(FakePing, ForcedOfflineLosesPingsInFlightAndOverridesConnected) {
    FakePing ping;
    auto inFlight = ping.Send("8.8.8.8");
    ping.SetForcedOffline(true);
    auto during = ping.Send("8.8.8.8");
    ping.SetConnected(true);
    ping.Poll();
    EXPECT_FALSE(inFlight->isDone);
    EXPECT_FALSE(during->isDone);
    ping.SetForcedOffline(false);
    auto after = ping.Send("8.8.8.8");
    ping.Poll();
    EXPECT_TRUE(after->isDone);
    EXPECT_FALSE(inFlight->isDone);
}

TEST(FakeReachability, ReportsWhatWasSetWithForcedOfflineOnTop) {
    testing::FakeReachability reachability;
    EXPECT_TRUE(reachability.IsVerified());
    reachability.SetConnected(false);
    EXPECT_EQ(reachability.Status(), ReachabilityStatus::NotReachable);
    reachability.SetConnected(true);
    reachability.SetForcedOffline(true);
    EXPECT_EQ(reachability.Status(), ReachabilityStatus::NotReachable);
    // A status set under the override is kept but hidden, and shows once the override is lifted.
    reachability.SetStatus(ReachabilityStatus::Pending);
    reachability.SetForcedOffline(false);
    EXPECT_EQ(reachability.Status(), ReachabilityStatus::Pending);
    reachability.Refresh();
    EXPECT_EQ(reachability.Refreshes(), 1);
    EXPECT_EQ(host::ReachabilityStatusName(ReachabilityStatus::NotReachable), "notReachable");
}

}  // namespace
