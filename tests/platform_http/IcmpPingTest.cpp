// The desktop ping on loopback. Where the kernel refuses unprivileged ICMP sockets the same
// tests run through the TCP fallback, which counts a refused connection as an answer: a ping
// to 127.0.0.1 with nothing listening on 443 or 80 still completes. A host that stays silent
// is made on loopback with a listener whose accept queue is full. Both ways are also run in a
// private network namespace where the test sets the ICMP permission itself, so neither depends
// on how this machine is configured.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "HttpTestSupport.h"
#include "platform/desktop/IcmpPing.h"

namespace {

using desktop::IcmpPing;
using http_test::ListeningPort;
using http_test::LogLines;
using http_test::PollUntil;
using http_test::RefusingPort;

// The counterpart for pings of the HTTP helper: false means that the time ran out with the ping
// still open.
bool PollUntilDone(host::Ping& ping, const host::PingPtr& p, double seconds = 5.0) {
    return PollUntil([&] { ping.Poll(); }, [&] { return p->isDone; }, seconds);
}

TEST(IcmpPing, LoopbackAnswersAndOnlyWithinPoll) {
    IcmpPing ping;
    auto p = ping.Send("127.0.0.1");
    EXPECT_FALSE(p->isDone);
    EXPECT_EQ(p->time, -1);
    EXPECT_EQ(p->address, "127.0.0.1");
    EXPECT_EQ(ping.Pending(), 1u);
    ASSERT_TRUE(PollUntilDone(ping, p));
    EXPECT_FALSE(p->failed);
    EXPECT_GE(p->time, 0);
    EXPECT_LT(p->time, 5000);
    EXPECT_EQ(ping.Pending(), 0u);
    // Writes the way that was used into the test report, since the same checks pass with either.
    RecordProperty("method", ping.UsingTcpFallback() ? "tcp fallback" : "icmp");
}

TEST(IcmpPing, RefusedIcmpSocketsFallBackAndSayItOnce) {
    // Created before the ping so that its sink is already in place when the fallback is logged.
    LogLines log;
    IcmpPing ping;
    std::vector<host::PingPtr> pings;
    for (int i = 0; i < 3; ++i) pings.push_back(ping.Send("127.0.0.1"));
    if (!ping.UsingTcpFallback()) GTEST_SKIP() << "this machine allows ICMP echo sockets";
    EXPECT_EQ(log.Count("[Ping] ICMP echo sockets are not allowed"), 1);
    for (auto& p : pings) {
        ASSERT_TRUE(PollUntilDone(ping, p));
        EXPECT_FALSE(p->failed);
        EXPECT_GE(p->time, 0);
    }
    // Counted again after the pings have finished: neither further sends nor polling may repeat
    // the message.
    EXPECT_EQ(log.Count("[Ping] ICMP echo sockets are not allowed"), 1);
}

TEST(IcmpPing, TcpFallbackCountsAnyAnswerFromTheHost) {
    ListeningPort listening;
    RefusingPort refusing;
    ListeningPort silent(/*silent=*/true);
    // Port 0 marks a listener that could not be set up, and the cases below would mean nothing
    // with it.
    ASSERT_NE(listening.Port(), 0);
    ASSERT_NE(refusing.Port(), 0);
    ASSERT_NE(silent.Port(), 0);
    struct Case {
        std::string name;
        std::vector<uint16_t> ports;
    };
    // The last two cases put a port that drops connection attempts first. The ping has to get past
    // it and take the answer of the second port, whether that accepts or refuses.
    const Case cases[] = {
        {"accepted", {listening.Port()}},
        {"refused", {refusing.Port()}},
        {"silent first, accepted second", {silent.Port(), listening.Port()}},
        {"silent first, refused second", {silent.Port(), refusing.Port()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IcmpPing::Options options;
        // Forces the TCP way, so the cases run alike on machines that allow ICMP.
        options.method = IcmpPing::Method::TcpConnect;
        options.fallbackPorts = c.ports;
        IcmpPing ping(options);
        auto p = ping.Send("127.0.0.1");
        EXPECT_FALSE(p->isDone);
        ASSERT_TRUE(PollUntilDone(ping, p));
        EXPECT_FALSE(p->failed);
        EXPECT_GE(p->time, 0);
    }
}

TEST(IcmpPing, SilenceFailsAtTheTimeoutWithNoTime) {
    ListeningPort silent(/*silent=*/true);
    ASSERT_NE(silent.Port(), 0);
    IcmpPing::Options options;
    options.method = IcmpPing::Method::TcpConnect;
    options.fallbackPorts = {silent.Port()};
    // Far below the 5 seconds that PollUntilDone waits, so it is the ping's own timeout that ends
    // the wait.
    options.timeoutMs = 300;
    IcmpPing ping(options);
    auto p = ping.Send("127.0.0.1");
    // A single poll right after sending comes before the 300 ms are over and must not fail the
    // ping yet.
    ping.Poll();
    EXPECT_FALSE(p->isDone);
    ASSERT_TRUE(PollUntilDone(ping, p));
    EXPECT_TRUE(p->failed);
    EXPECT_EQ(p->time, -1);
    EXPECT_EQ(ping.Pending(), 0u);
}

TEST(IcmpPing, AnAddressThatIsNotIpv4FailsOnTheNextPoll) {
    // A missing part, a part above 255, an IPv6 address, a host name and a trailing space are all
    // refused without a name lookup. The refusal is logged once and still arrives through Poll(),
    // like any other result.
    for (const char* address : {"", "8.8.8", "256.1.1.1", "::1", "dns.example", "1.1.1.1 "}) {
        SCOPED_TRACE(address);
        LogLines log;
        IcmpPing ping;
        auto p = ping.Send(address);
        EXPECT_FALSE(p->isDone);
        ping.Poll();
        EXPECT_TRUE(p->isDone);
        EXPECT_TRUE(p->failed);
        EXPECT_EQ(p->time, -1);
        EXPECT_EQ(log.Count("[Ping] not an IPv4 address"), 1);
    }
}

// Forced offline does not fail pings at once: they stay open until the 300 ms timeout, as with a
// network that has gone silent. The one already in flight is treated the same, even though
// loopback would have answered it.
TEST(IcmpPing, ForcedOfflineLeavesEveryPingUnanswered) {
    for (auto method : {IcmpPing::Method::Auto, IcmpPing::Method::TcpConnect}) {
        SCOPED_TRACE(method == IcmpPing::Method::Auto ? "auto" : "tcp");
        ListeningPort listening;
        IcmpPing::Options options;
        options.method = method;
        options.timeoutMs = 300;
        options.fallbackPorts = {listening.Port()};
        IcmpPing ping(options);

        auto before = ping.Send("127.0.0.1");  // in flight when the network goes
        ping.SetForcedOffline(true);
        EXPECT_TRUE(ping.ForcedOffline());
        auto during = ping.Send("127.0.0.1");
        ping.Poll();
        EXPECT_FALSE(before->isDone);
        EXPECT_FALSE(during->isDone);
        ASSERT_TRUE(PollUntil([&] { ping.Poll(); }, [&] { return ping.Pending() == 0; }));
        for (const auto& p : {before, during}) {
            EXPECT_TRUE(p->failed);
            EXPECT_EQ(p->time, -1);
        }

        ping.SetForcedOffline(false);
        // The same object must work again after the override is lifted; the earlier failures
        // belong to their own pings.
        auto after = ping.Send("127.0.0.1");
        ASSERT_TRUE(PollUntilDone(ping, after));
        EXPECT_FALSE(after->failed);
        EXPECT_GE(after->time, 0);
    }
}

TEST(IcmpPing, PingsInFlightAtDestructionFinishAsFailed) {
    host::PingPtr p;
    {
        IcmpPing ping;
        // Keeps the ping from being answered, so that it is the destructor that finishes it. The
        // pointer outside the block keeps the result readable afterwards.
        ping.SetForcedOffline(true);
        p = ping.Send("127.0.0.1");
    }
    EXPECT_TRUE(p->isDone);
    EXPECT_TRUE(p->failed);
    EXPECT_EQ(p->time, -1);
}

// Opens without creating, since the targets are existing /proc entries. The text goes out in a
// single write because the kernel takes an id map in one piece, and a short write counts as
// failure.
bool WriteFile(const char* path, const std::string& text) {
    int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

// Runs `body` in a forked child inside a new user and network namespace that has only a
// loopback interface, with ICMP echo sockets allowed to our group or not. Returns what the child
// reported (empty when every check held), or "unavailable" when the kernel gives no namespaces.
std::string InPrivateNetwork(bool allowIcmp, const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    // Read before unshare: inside the new user namespace, before the maps are written, these calls
    // would return the overflow ids.
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    // The namespaces are entered in a child so that the test process keeps its own network and
    // user ids.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // Never returns, so the checks below need no else branch. _exit skips the exit handlers
        // and static destructors copied from the test process; exit code 3 says that the report
        // itself could not be written.
        auto report = [&](const std::string& text) {
            if (!text.empty() && ::write(fds[1], text.data(), text.size()) < 0) ::_exit(3);
            ::_exit(0);
        };
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) report("unavailable");
        // The kernel lets an unprivileged process write gid_map only after setgroups has been
        // denied.
        WriteFile("/proc/self/setgroups", "deny");
        // For user 1000 the line is "0 1000 1": id 0 inside stands for 1000 outside, for a range
        // of one id. The group is mapped to 0 in the same way, which is why the range "0 0" below
        // admits this process to ICMP sockets.
        if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
            report("unavailable");
        // A new network namespace starts with the range empty: nobody may open one.
        if (allowIcmp && !WriteFile("/proc/sys/net/ipv4/ping_group_range", "0 0"))
            report("cannot set net.ipv4.ping_group_range");
        int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        ifreq lo{};
        std::strcpy(lo.ifr_name, "lo");
        if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &lo) != 0) report("no loopback interface");
        // Loopback starts out down in a new namespace. The flags are read first and IFF_UP is
        // added, so the others are kept.
        lo.ifr_flags |= IFF_UP;
        if (::ioctl(s, SIOCSIFFLAGS, &lo) != 0) report("cannot bring loopback up");
        ::close(s);
        report(body());
    }
    ::close(fds[1]);
    std::string text;
    char buffer[256];
    // Reads until end of file, which comes once the child has exited, because the parent has
    // closed its own write end. Draining the pipe before waitpid also means that a long report
    // cannot block the child.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that crashed may have reported nothing, which would look like success; the suffix
    // makes the result non-empty.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += " (child failed)";
    return text;
}

TEST(IcmpPing, EchoSocketsAnswerAndAFallbackSaysItOnceInAPrivateNetwork) {
    struct Case {
        bool allowIcmp;
        bool expectFallback;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.allowIcmp ? "ICMP allowed" : "ICMP refused");
        // This body runs in the forked child, where a failed EXPECT would not reach the parent's
        // test result. Problems are therefore gathered as text and sent back through the pipe.
        std::string report = InPrivateNetwork(c.allowIcmp, [&]() -> std::string {
            LogLines log;
            IcmpPing ping;
            std::string problems;
            for (int i = 0; i < 3; ++i) {
                auto p = ping.Send("127.0.0.1");
                if (!PollUntilDone(ping, p, 3)) return "loopback ping never finished";
                if (p->failed || p->time < 0) problems += "loopback ping failed; ";
            }
            if (ping.UsingTcpFallback() != c.expectFallback) problems += "wrong method; ";
            // Three pings were sent, so a count of exactly 1 shows that the message is not
            // repeated, and 0 that it does not appear when ICMP works.
            if (log.Count("ICMP echo sockets are not allowed") != (c.expectFallback ? 1 : 0))
                problems += "fallback not logged exactly once; ";
            // Only loopback exists here: anything else is unreachable at once.
            auto away = ping.Send("10.20.30.40");
            // With no route to this address the ping must end as failed with time -1 by whichever
            // way is in use.
            if (!PollUntilDone(ping, away, 3)) return problems + "unreachable ping never finished";
            if (!away->failed || away->time != -1) problems += "unreachable ping answered; ";
            return problems;
        });
        if (report == "unavailable") GTEST_SKIP() << "no unprivileged network namespaces here";
        EXPECT_EQ(report, "");
    }
}

}  // namespace
