#pragma once
// The push service under /push/ (docs/push-protocol.md): a device registers per push
// application and gets a session; it posts notifications to itself for later delivery, and
// fetches and acknowledges the ones whose time has come by the server's clock. A device never
// posts to, reads or acknowledges another device's notifications.

#include "core/ServiceModule.h"

namespace server {

class PushRoutes : public ServiceModule {
 public:
    // Bounds of what one device may keep and send.
    static constexpr size_t kMaxAppIdBytes = 128;
    static constexpr size_t kMaxTextBytes = 1024;
    static constexpr size_t kMaxLanguages = 8;
    static constexpr size_t kMaxDataMembers = 16;
    static constexpr size_t kMaxDataValueBytes = 1024;
    static constexpr size_t kMaxRecipients = 8;
    static constexpr size_t kMaxBodyBytes = 8192;
    static constexpr int64_t kMaxWaiting = 64;
    static constexpr int64_t kMaxInbox = 50;

    const char* Name() const override { return "push"; }
    void CreateTables(SqlConnection& db) override;
    void Register(HttpService& http) override;
};

}  // namespace server
