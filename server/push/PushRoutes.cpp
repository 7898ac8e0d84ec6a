/*
 * Lets a device register, post notifications addressed to itself, collect those that are due and
 * acknowledge them. Registration hands out a session token, and the other three endpoints take the
 * device's id from that session rather than from the body. A posted notification is checked,
 * stored as the text that was received, returned by the inbox once its time has come, and deleted
 * when acknowledged.
 */
#include "push/PushRoutes.h"

#include <string>

#include "core/Secrets.h"
#include "push/SendAfter.h"

namespace server {

namespace {

// Sessions are issued and required under this same kind; if the two differed, no device would get
// past registration.
constexpr const char* kSessionKind = "push";

// Refuses ASCII control characters. The bytes are read as unsigned so that UTF-8 bytes from 0x80
// up pass; as signed chars they would be negative and fall below 0x20. An empty string passes, so
// the caller tests for that itself.
bool Printable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// Checks a notification body as the game writes it; the instant it is due, or ApiError 400
// (403 for a recipient other than the sender).
int64_t CheckedBody(const nlohmann::json& body, const std::string& sender, int64_t now) {
    // Unknown members are refused because the body is later stored and returned as received, so
    // nothing unchecked may ride along.
    for (auto& [member, value] : body.items()) {
        if (member != "contents" && member != "include_player_ids" && member != "send_after" &&
            member != "data")
            throw ApiError(400, "\"" + member + "\" is not a member of a notification");
    }

    auto contents = body.find("contents");
    if (contents == body.end() || !contents->is_object() || contents->empty())
        throw ApiError(400, "\"contents\" must be an object of texts by language");
    if (contents->size() > PushRoutes::kMaxLanguages)
        throw ApiError(400, "\"contents\" has more than " +
                                std::to_string(PushRoutes::kMaxLanguages) + " languages");
    for (auto& [language, text] : contents->items()) {
        if (language.empty() || language.size() > 16)
            throw ApiError(400, "\"contents\" names a language of 1 to 16 bytes");
        if (!text.is_string() || text.get_ref<const std::string&>().empty())
            throw ApiError(400, "\"contents\" of \"" + language + "\" must be a text");
        // The limit counts bytes, so a text in a non-Latin script reaches it with fewer
        // characters.
        if (text.get_ref<const std::string&>().size() > PushRoutes::kMaxTextBytes)
            throw ApiError(400, "\"contents\" of \"" + language + "\" is longer than " +
                                    std::to_string(PushRoutes::kMaxTextBytes) + " bytes");
    }

    auto ids = body.find("include_player_ids");
    if (ids == body.end() || !ids->is_array() || ids->empty())
        throw ApiError(400, "\"include_player_ids\" must list the push user ids to reach");
    if (ids->size() > PushRoutes::kMaxRecipients)
        throw ApiError(400, "\"include_player_ids\" lists more than " +
                                std::to_string(PushRoutes::kMaxRecipients) + " ids");
    // All types are checked before any id is compared: get_ref throws its own error on a value
    // that is not a string. A list holding a number thus gets 400, even if another id in it would
    // earn 403.
    for (auto& id : *ids) {
        if (!id.is_string()) throw ApiError(400, "\"include_player_ids\" holds a non-text");
    }
    // Repeats of the sender's own id pass, and the notification is still stored once.
    for (auto& id : *ids) {
        if (id.get_ref<const std::string&>() != sender)
            throw ApiError(403, "a device may post notifications only to its own push user id");
    }

    // Without "send_after" the notification is due at once. A time in the past is accepted too and
    // is simply due already.
    int64_t due = now;
    if (auto after = body.find("send_after"); after != body.end()) {
        // The order matters: the type test guards get_ref, and the length test keeps overlong text
        // away from the parser.
        if (!after->is_string() || after->get_ref<const std::string&>().size() > 64 ||
            !SendAfter::Parse(after->get_ref<const std::string&>(), due))
            throw ApiError(400, "\"send_after\" is not a date and time");
    }

    if (auto data = body.find("data"); data != body.end()) {
        if (!data->is_object()) throw ApiError(400, "\"data\" must be an object");
        if (data->size() > PushRoutes::kMaxDataMembers)
            throw ApiError(400, "\"data\" has more than " +
                                    std::to_string(PushRoutes::kMaxDataMembers) + " members");
        for (auto& [key, value] : data->items()) {
            if (key.empty() || key.size() > 64)
                throw ApiError(400, "\"data\" names a member of 1 to 64 bytes");
            // Arrays and objects are refused, so "data" stays one level deep and the size checks
            // here reach every value.
            if (value.is_structured())
                throw ApiError(400, "\"data\" of \"" + key + "\" must be a text, number or flag");
            if (value.is_string() &&
                value.get_ref<const std::string&>().size() > PushRoutes::kMaxDataValueBytes)
                throw ApiError(400, "\"data\" of \"" + key + "\" is longer than " +
                                        std::to_string(PushRoutes::kMaxDataValueBytes) + " bytes");
        }
    }
    return due;
}

}  // namespace

// Safe to run again on an existing database, since each statement does nothing when its object
// exists. The times are in milliseconds, as they come from the clock's NowMs. The index matches
// the inbox query, which picks one user and a range of send_after.
void PushRoutes::CreateTables(SqlConnection& db) {
    db.Script(
        "CREATE TABLE IF NOT EXISTS push_devices ("
        " user_id TEXT PRIMARY KEY,"
        " app_id TEXT NOT NULL,"
        " token_hash TEXT NOT NULL,"
        " registered_at BIGINT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS push_notifications ("
        " id TEXT PRIMARY KEY,"
        " user_id TEXT NOT NULL,"
        " send_after BIGINT NOT NULL,"
        " posted_at BIGINT NOT NULL,"
        " body TEXT NOT NULL);"
        "CREATE INDEX IF NOT EXISTS push_notifications_due"
        " ON push_notifications (user_id, send_after)");
}

void PushRoutes::Register(HttpService& http) {
    http.PostJson("/push/register", [&http](const ApiRequest& req) {
        const std::string appId = req.Text("appId", kMaxAppIdBytes);
        if (appId.empty() || !Printable(appId))
            throw ApiError(400, "\"appId\" must name the push application");
        const std::string userId = req.Text("userId", 64, false);
        const std::string pushToken = req.Text("pushToken", 128, false);
        // True when just one of the two is empty. Both empty means a new device, both filled a
        // returning one.
        if (userId.empty() != pushToken.empty())
            throw ApiError(400, "\"userId\" and \"pushToken\" come together or not at all");
        const int64_t now = http.Clock().NowMs();
        return http.Db().Transaction([&](SqlConnection& c) {
            nlohmann::json answer;
            if (userId.empty()) {
                // Only the token's hash is stored, so this answer is the one chance for the device
                // to learn its token.
                std::string newId = Secrets::RandomHex(16);
                std::string token = Secrets::NewToken();
                c.Query(
                    "INSERT INTO push_devices (user_id, app_id, token_hash, registered_at)"
                    " VALUES ($1, $2, $3, $4)",
                    {newId, appId, Secrets::Hash(token), now});
                answer = {{"userId", newId}, {"pushToken", token}, {"newlyRegistered", true}};
            } else {
                SqlResult r = c.Query(
                    "SELECT app_id, token_hash FROM push_devices WHERE user_id = $1", {userId});
                // The same answer for an unknown id and a wrong token: nobody learns which ids
                // exist.
                if (r.empty() || r[0].Text(0) != appId ||
                    !Secrets::Same(r[0].Text(1), Secrets::Hash(pushToken)))
                    throw ApiError(401, "unknown device or push token for this application");
                answer = {{"userId", userId}, {"pushToken", pushToken}, {"newlyRegistered", false}};
            }
            // Issued on the same connection and inside the transaction, so a new device and its
            // session are stored together or not at all. Both branches must have set "userId" by
            // now.
            answer["sessionToken"] =
                http.SessionStore().Issue(c, kSessionKind, answer["userId"].get<std::string>());
            return answer;
        });
    });

    http.PostJson("/push/notifications", [&http](const ApiRequest& req) {
        // Measures the raw text, which is what gets stored, and does so before a transaction is
        // opened.
        if (req.http.body.size() > kMaxBodyBytes)
            throw ApiError(
                400, "a notification is longer than " + std::to_string(kMaxBodyBytes) + " bytes");
        const int64_t now = http.Clock().NowMs();
        return http.Db().Transaction([&](SqlConnection& c) {
            // The session comes first because the body check needs the sender to compare the
            // recipients with.
            const std::string sender = http.RequireSession(c, req, kSessionKind);
            const int64_t due = CheckedBody(req.body, sender, now);
            SqlResult waiting =
                c.Query("SELECT COUNT(*) FROM push_notifications WHERE user_id = $1", {sender});
            // Counts every stored row of the device, including those already due but not yet
            // acknowledged. A device that never acknowledges is therefore refused once it reaches
            // the limit.
            if (waiting[0].Int(0) >= kMaxWaiting)
                throw ApiError(429, "this device already has " + std::to_string(kMaxWaiting) +
                                        " notifications waiting");
            std::string id = Secrets::RandomHex(12);
            c.Query(
                "INSERT INTO push_notifications (id, user_id, send_after, posted_at, body)"
                " VALUES ($1, $2, $3, $4, $5)",
                {id, sender, due, now, req.http.body});
            return nlohmann::json{
                {"id", id}, {"recipients", 1}, {"sendAfter", SendAfter::FormatIso(due)}};
        });
    });

    http.PostJson("/push/inbox", [&http](const ApiRequest& req) {
        auto lease = http.Db().Acquire();
        const std::string device = http.RequireSession(*lease, req, kSessionKind);
        // Reading deletes nothing: a notification comes back on each call until it is
        // acknowledged, so a lost answer loses no message. The longest due come first, with
        // posting time and id settling ties, and acknowledging them makes room for the next batch.
        SqlResult r = lease->Query(
            "SELECT id, send_after, body FROM push_notifications"
            " WHERE user_id = $1 AND send_after <= $2"
            " ORDER BY send_after, posted_at, id LIMIT $3",
            {device, http.Clock().NowMs(), kMaxInbox});
        nlohmann::json list = nlohmann::json::array();
        for (const SqlRow& row : r.rows) {
            // With exceptions switched off, parse returns a discarded value for bad text, which is
            // then reported as a database error and not as a mistake in the request.
            nlohmann::json body = nlohmann::json::parse(row.Text(2), nullptr, false);
            if (body.is_discarded()) throw DatabaseError("a stored notification is not JSON");
            list.push_back({{"id", row.Text(0)},
                            {"sendAfter", SendAfter::FormatIso(row.Int(1))},
                            {"body", std::move(body)}});
        }
        return nlohmann::json{{"notifications", std::move(list)}};
    });

    http.PostJson("/push/inbox/ack", [&http](const ApiRequest& req) {
        auto ids = req.body.find("ids");
        if (ids == req.body.end() || !ids->is_array())
            throw ApiError(400, "\"ids\" must list the notifications delivered");
        // The cap equals the most one inbox answer can hold, so a full batch can be acknowledged
        // in one call.
        if (ids->size() > static_cast<size_t>(kMaxInbox))
            throw ApiError(400, "\"ids\" lists more than " + std::to_string(kMaxInbox) + " ids");
        for (auto& id : *ids)
            if (!id.is_string() || id.get_ref<const std::string&>().size() > 64)
                throw ApiError(400, "\"ids\" holds something that is not a notification id");
        return http.Db().Transaction([&](SqlConnection& c) {
            const std::string device = http.RequireSession(c, req, kSessionKind);
            int64_t removed = 0;
            // The user id in the condition keeps a device from deleting another's notifications.
            // Ids that are unknown, foreign or repeated delete nothing and raise no error, so a
            // retry does no harm: for a, a, b with only a stored, the answer is 1.
            for (auto& id : *ids)
                removed += c.Query("DELETE FROM push_notifications WHERE id = $1 AND user_id = $2",
                                   {id.get<std::string>(), device})
                               .changed;
            return nlohmann::json{{"acknowledged", removed}};
        });
    });
}

}  // namespace server
