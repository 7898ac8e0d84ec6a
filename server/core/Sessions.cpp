/*
 * Keeps sessions in one table keyed by the token's hash. Issue returns the plain token once and
 * stores only its hash, so Subject and Revoke hash what the client presents and match it together
 * with the kind. Times are milliseconds from the one clock, and a token still counts in its expiry
 * millisecond.
 */
#include "core/Sessions.h"

#include "core/Secrets.h"

namespace server {

void Sessions::CreateTables(SqlConnection& db) {
    db.Script(
        "CREATE TABLE IF NOT EXISTS sessions ("
        " token_hash TEXT PRIMARY KEY,"
        " kind TEXT NOT NULL,"
        " subject TEXT NOT NULL,"
        " expires_at BIGINT NOT NULL)");
}

std::string Sessions::Issue(SqlConnection& db, std::string_view kind,
                            std::string_view subject) const {
    std::string token = Secrets::NewToken();
    int64_t now = clock_.NowMs();
    // Expired tokens go as new ones come, so the table holds only live sessions.
    db.Query("DELETE FROM sessions WHERE expires_at < $1", {now});
    // The expiry is fixed here; Subject only reads it, so using a session does not lengthen it.
    db.Query("INSERT INTO sessions (token_hash, kind, subject, expires_at) VALUES ($1, $2, $3, $4)",
             {Secrets::Hash(token), std::string(kind), std::string(subject), now + lifetimeMs_});
    return token;
}

std::optional<std::string> Sessions::Subject(SqlConnection& db, std::string_view kind,
                                             std::string_view token) const {
    // An empty token names nobody and costs no query.
    if (token.empty()) return std::nullopt;
    SqlResult r = db.Query(
        "SELECT subject FROM sessions WHERE token_hash = $1 AND kind = $2 AND expires_at >= $3",
        {Secrets::Hash(token), std::string(kind), clock_.NowMs()});
    if (r.empty()) return std::nullopt;
    return r[0].Text(0);
}

void Sessions::Revoke(SqlConnection& db, std::string_view kind, std::string_view token) const {
    db.Query("DELETE FROM sessions WHERE token_hash = $1 AND kind = $2",
             {Secrets::Hash(token), std::string(kind)});
}

}  // namespace server
