#pragma once
// Session tokens. A login issues a token for a subject (a player id, a games-service user, a
// push device) of one kind; the client sends it back as "Authorization: Bearer <token>". Only
// the token's hash is stored, with its expiry; an unknown, expired or other-kind token names
// nobody.

#include <optional>
#include <string>
#include <string_view>

#include "core/ServerClock.h"
#include "storage/Database.h"

namespace server {

class Sessions {
 public:
    Sessions(const ServerClock& clock, int64_t lifetimeMs)
        : clock_(clock), lifetimeMs_(lifetimeMs) {}

    static void CreateTables(SqlConnection& db);

    // A new token for `subject`; the subject's earlier tokens of this kind stay valid until
    // they expire (one player may play on two devices).
    std::string Issue(SqlConnection& db, std::string_view kind, std::string_view subject) const;
    // The subject of a valid token of this kind.
    std::optional<std::string> Subject(SqlConnection& db, std::string_view kind,
                                       std::string_view token) const;
    // Ends one token of this kind (a sign-out); the subject's other tokens stay valid.
    void Revoke(SqlConnection& db, std::string_view kind, std::string_view token) const;

 private:
    const ServerClock& clock_;
    int64_t lifetimeMs_;
};

}  // namespace server
