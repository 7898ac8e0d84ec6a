#pragma once
// ICMP echo ("ping") to an IPv4 address, polled once per frame like HTTP. A ping is a shared
// object whose fields fill in when it finishes; a routine sends one, waits a little and reads
// isDone and time, as the duel's connectivity watchdog does.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace host {

struct PingRequest {
    std::string address;  // dotted IPv4, as sent
    bool isDone = false;
    // Finished without an answer: timed out, unreachable, or an address that is not IPv4.
    bool failed = false;
    // Round-trip time in milliseconds; -1 until answered, and for a failed ping.
    int time = -1;
};

using PingPtr = std::shared_ptr<PingRequest>;

class Ping {
 public:
    virtual ~Ping() = default;

    // Sends one echo request. It never finishes inside this call, only in a later Poll().
    virtual PingPtr Send(std::string_view ipv4Address) = 0;
    // Reads answers and finishes the pings nobody answered in time. Called once per frame.
    virtual void Poll() = 0;
    // Pings sent and not finished yet.
    virtual size_t Pending() const = 0;
    // The automation console's "net down" / "net up": while forced offline no ping is
    // answered, exactly as with the network gone.
    virtual void SetForcedOffline(bool offline) = 0;
    virtual bool ForcedOffline() const = 0;
};

}  // namespace host
