#pragma once
// The desktop ping: an ICMP echo over an unprivileged "ping" socket, non-blocking and read from
// Poll(). Where the kernel does not allow those sockets to our group (the sysctl
// net.ipv4.ping_group_range), it times a TCP connect to the address instead; a refused
// connection counts as an answer there, since the host had to reply to refuse it, so only
// silence or an unreachable network makes a fallback ping fail.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/ping.h"

namespace desktop {

class IcmpPing : public host::Ping {
 public:
    enum class Method {
        Auto,        // ICMP echo, falling back to TCP when the kernel refuses the socket
        TcpConnect,  // always the TCP fallback
    };

    struct Options {
        // A ping with no answer by then finishes as failed. Longer than the duel watchdog's
        // three checks of one ping, so the watchdog sees "not done" first, as on a phone.
        int timeoutMs = 5000;
        // The fallback connects to all of these at once; the first answer wins.
        std::vector<uint16_t> fallbackPorts = {443, 80};
        Method method = Method::Auto;
    };

    IcmpPing();
    explicit IcmpPing(Options options);
    // Pings still in flight finish as failed.
    ~IcmpPing() override;
    IcmpPing(const IcmpPing&) = delete;
    IcmpPing& operator=(const IcmpPing&) = delete;

    host::PingPtr Send(std::string_view ipv4Address) override;
    void Poll() override;
    size_t Pending() const override { return flights_.size(); }
    // Forcing offline drops what is in flight: those pings, and any sent meanwhile, end as
    // failed at their timeout, as they would with the cable pulled.
    void SetForcedOffline(bool offline) override;
    bool ForcedOffline() const override { return forcedOffline_; }

    // True when pings are timed TCP connects: chosen, or the kernel refused ICMP sockets.
    bool UsingTcpFallback() const { return tcpFallback_; }

 private:
    struct Flight;
    enum class Opened { Ok, NotAllowed, Failed };

    Opened OpenIcmp(Flight& flight, uint32_t address);
    void OpenTcp(Flight& flight, uint32_t address);
    void ReadIcmp(Flight& flight);
    void ReadTcp(Flight& flight);
    void Finish(Flight& flight, int ms);

    Options options_;
    bool tcpFallback_ = false;
    bool forcedOffline_ = false;
    uint16_t nextSequence_ = 1;
    std::vector<std::unique_ptr<Flight>> flights_;
};

}  // namespace desktop
