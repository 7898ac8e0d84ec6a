/*
 * Measures how long an IPv4 host takes to answer without blocking the frame loop. Send() opens the
 * sockets and records a Flight; Poll() reads them and fills in the PingRequest that the caller
 * holds. An ICMP echo is tried first; once the kernel refuses such a socket, tcpFallback_ stays
 * set and later pings are timed TCP connects. What Send() learns at once is parked in answeredMs
 * or failNow, so results reach the caller through Poll(), or through the destructor for pings
 * still open.
 */
#include "platform/desktop/IcmpPing.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "host/log.h"

namespace desktop {

namespace {

constexpr const char* kTag = "Ping";
using Steady = std::chrono::steady_clock;

// Sent exactly as it lies in memory: 8 header bytes and 24 of payload, 32 in all.
struct EchoPacket {
    icmphdr header;
    char payload[24];
};

// Internet checksum: adds the data as big-endian 16-bit words, folds the carries back into the low
// 16 bits and inverts the result. The bytes 08 00 00 00 00 00 00 01 add up to 0x0801 and give
// 0xf7fe. The checksum field itself must be zero while this runs.
uint16_t Checksum(const void* data, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2) sum += (bytes[i] << 8) | bytes[i + 1];
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (length & 1) sum += bytes[length - 1] << 8;
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return htons(static_cast<uint16_t>(~sum));
}

// Rounds to the nearest millisecond and never goes below zero: 1499 us gives 1, 1500 us gives 2.
int Milliseconds(Steady::duration d) {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    return static_cast<int>(std::max<int64_t>(0, (us + 500) / 1000));
}

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace

// One ping under way. A flight with no sockets, no answer and no failure set simply waits for its
// deadline, which is how a ping sent offline comes to time out.
struct IcmpPing::Flight {
    host::PingPtr ping;
    std::vector<int> fds;  // the ICMP socket, or one TCP socket per fallback port
    bool icmp = false;
    uint16_t sequence = 0;
    Steady::time_point sent;
    Steady::time_point deadline;
    timespec sentWall{};            // compared with the kernel's receive stamp of the answer
    std::optional<int> answeredMs;  // answered already, reported on the next Poll()
    bool failNow = false;           // failed already, reported on the next Poll()

    void CloseAll() {
        for (int fd : fds) ::close(fd);
        fds.clear();
    }
};

IcmpPing::IcmpPing() : IcmpPing(Options{}) {}

IcmpPing::IcmpPing(Options options)
    : options_(std::move(options)), tcpFallback_(options_.method == Method::TcpConnect) {}

// Callers share the PingRequest and may still be watching isDone, so every open ping is ended
// here; no later Poll() could do it.
IcmpPing::~IcmpPing() {
    for (auto& f : flights_) {
        f->CloseAll();
        f->ping->isDone = true;
        f->ping->failed = true;
        f->ping->time = -1;
    }
}

host::PingPtr IcmpPing::Send(std::string_view ipv4Address) {
    auto flight = std::make_unique<Flight>();
    flight->ping = std::make_shared<host::PingRequest>();
    flight->ping->address = std::string(ipv4Address);
    flight->sent = Steady::now();
    // The deadline runs from here, even though OpenIcmp() and OpenTcp() set `sent` again just
    // before the packet or the connects go out.
    flight->deadline = flight->sent + std::chrono::milliseconds(options_.timeoutMs);
    host::PingPtr ping = flight->ping;

    in_addr address{};
    if (::inet_pton(AF_INET, flight->ping->address.c_str(), &address) != 1) {
        host::Log::Error(kTag, "not an IPv4 address: \"" + flight->ping->address + "\"");
        flight->failNow = true;
    } else if (!forcedOffline_) {
        // Once the fallback is on, no ICMP socket is tried again for the life of this object.
        Opened opened = tcpFallback_ ? Opened::NotAllowed : OpenIcmp(*flight, address.s_addr);
        if (opened == Opened::NotAllowed) {
            if (!tcpFallback_) {
                tcpFallback_ = true;
                host::Log::Warning(kTag,
                                   "ICMP echo sockets are not allowed for this user "
                                   "(net.ipv4.ping_group_range); timing TCP connects instead");
            }
            OpenTcp(*flight, address.s_addr);
        } else if (opened == Opened::Failed) {
            flight->failNow = true;
        }
    }
    flights_.push_back(std::move(flight));
    return ping;
}

IcmpPing::Opened IcmpPing::OpenIcmp(Flight& f, uint32_t address) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        int error = errno;
        // These errors mean that the system does not offer this kind of socket to the process, so
        // the fallback takes over for good. Another error, such as running out of descriptors,
        // fails this one ping and leaves ICMP in use.
        if (error == EACCES || error == EPERM || error == EPROTONOSUPPORT ||
            error == EAFNOSUPPORT || error == ESOCKTNOSUPPORT)
            return Opened::NotAllowed;
        host::Log::Error(kTag, "cannot open an ICMP socket: " + ErrnoText(error));
        return Opened::Failed;
    }
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);

    // Zeroed first, which leaves the checksum field at zero for Checksum(). The identifier stays
    // zero too, since Linux fills it in for this kind of socket.
    EchoPacket packet{};
    packet.header.type = ICMP_ECHO;
    packet.header.code = 0;
    f.sequence = nextSequence_++;
    packet.header.un.echo.sequence = htons(f.sequence);
    // The text is 23 characters long, so with its closing zero it fills the payload exactly.
    std::memcpy(packet.payload, "Velquor connectivity...", sizeof packet.payload);
    packet.header.checksum = Checksum(&packet, sizeof packet);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    ::clock_gettime(CLOCK_REALTIME, &f.sentWall);
    // Both clocks are read right before sending: the wall clock to compare with the kernel's
    // stamp, the steady one for the elapsed time.
    f.sent = Steady::now();
    if (::sendto(fd, &packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
        // An unreachable network is an answer of sorts: the ping failed, nothing is broken.
        host::Log::Debug(kTag, "echo to " + f.ping->address + " not sent: " + ErrnoText(errno));
        ::close(fd);
        // Ok here means that ICMP sockets work, so Send() does not switch to TCP because of one
        // unreachable network.
        f.failNow = true;
        return Opened::Ok;
    }
    f.icmp = true;
    f.fds.push_back(fd);
    return Opened::Ok;
}

void IcmpPing::OpenTcp(Flight& f, uint32_t address) {
    f.sent = Steady::now();
    for (uint16_t port : options_.fallbackPorts) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            host::Log::Error(kTag, "cannot open a TCP socket: " + ErrnoText(errno));
            continue;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = address;
        // A connect that succeeds or is refused at once already proves that the host answered.
        // Sockets opened for earlier ports stay in the list until Finish() closes them.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 ||
            errno == ECONNREFUSED) {
            ::close(fd);
            f.answeredMs = Milliseconds(Steady::now() - f.sent);
            break;
        }
        if (errno == EINPROGRESS) {
            f.fds.push_back(fd);
        } else {
            ::close(fd);
        }
    }
    if (!f.answeredMs && f.fds.empty()) f.failNow = true;
}

void IcmpPing::Poll() {
    auto now = Steady::now();
    for (auto& f : flights_) {
        // Sockets are read before the deadline is checked, so an answer already waiting counts
        // even if this frame comes late.
        if (!f->answeredMs && !f->failNow) {
            if (f->icmp) {
                ReadIcmp(*f);
            } else {
                ReadTcp(*f);
            }
        }
        if (f->answeredMs) {
            Finish(*f, *f->answeredMs);
        } else if (f->failNow || now >= f->deadline) {
            Finish(*f, -1);
        }
    }
    // Removed after the loop, because erasing inside it would invalidate the iteration.
    std::erase_if(flights_, [](const std::unique_ptr<Flight>& f) { return f->ping->isDone; });
}

void IcmpPing::ReadIcmp(Flight& f) {
    // Forcing offline empties the list but leaves `icmp` set, so front() must not be reached
    // without this check.
    if (f.fds.empty()) return;
    int fd = f.fds.front();
    // Messages that are not our reply are skipped until ours turns up or the socket has nothing
    // more to read.
    for (;;) {
        alignas(icmphdr) char buffer[512];
        alignas(cmsghdr) char control[256];
        iovec iov{buffer, sizeof buffer};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(fd, &msg, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
            // An ICMP error for our echo (host or network unreachable) arrives as a socket error.
            host::Log::Debug(kTag, "echo to " + f.ping->address + " failed: " + ErrnoText(errno));
            f.failNow = true;
            return;
        }
        if (static_cast<size_t>(n) < sizeof(icmphdr)) continue;
        icmphdr reply;
        std::memcpy(&reply, buffer, sizeof reply);
        if (reply.type != ICMP_ECHOREPLY || ntohs(reply.un.echo.sequence) != f.sequence) continue;

        int elapsed = Milliseconds(Steady::now() - f.sent);
        int ms = elapsed;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
            timespec received;
            std::memcpy(&received, CMSG_DATA(c), sizeof received);
            // Nanoseconds may borrow from the seconds: sent at 10.9995 s and received at 11.0121 s
            // gives 1000000000 - 987400000 = 12600000 ns, reported as 13 ms.
            int64_t ns = (received.tv_sec - f.sentWall.tv_sec) * 1000000000LL +
                         (received.tv_nsec - f.sentWall.tv_nsec);
            // The kernel's stamp leaves out how long the answer waited for our next frame; a
            // wall clock that jumped meanwhile gives nonsense, and then the frame time is used.
            if (ns >= 0 && ns / 1000000 <= elapsed) ms = static_cast<int>((ns + 500000) / 1000000);
        }
        f.answeredMs = ms;
        return;
    }
}

void IcmpPing::ReadTcp(Flight& f) {
    if (f.fds.empty()) return;
    std::vector<pollfd> polls;
    for (int fd : f.fds) polls.push_back({fd, POLLOUT, 0});
    if (::poll(polls.data(), polls.size(), 0) <= 0) return;
    int elapsed = Milliseconds(Steady::now() - f.sent);
    for (const pollfd& p : polls) {
        if (!p.revents) continue;
        // A socket becomes writable when its connect ends either way; SO_ERROR tells success from
        // failure.
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0 || error == ECONNREFUSED) {
            f.answeredMs = elapsed;
            break;
        }
        ::close(p.fd);
        // The loop runs over `polls`, a separate list, so erasing from f.fds does not disturb it.
        // The ping fails once the last port is gone.
        std::erase(f.fds, p.fd);
    }
    if (!f.answeredMs && f.fds.empty()) f.failNow = true;
}

void IcmpPing::Finish(Flight& f, int ms) {
    f.CloseAll();
    f.ping->isDone = true;
    f.ping->time = ms;
    f.ping->failed = ms < 0;
}

void IcmpPing::SetForcedOffline(bool offline) {
    if (offline == forcedOffline_) return;
    forcedOffline_ = offline;
    host::Log::Info(kTag, offline ? "forced offline" : "forced offline ended");
    if (!offline) return;
    // The flights stay listed without sockets or results, and ending the offline state does not
    // reopen them.
    for (auto& f : flights_) {
        f->CloseAll();
        f->answeredMs.reset();
        f->failNow = false;
    }
}

}  // namespace desktop
