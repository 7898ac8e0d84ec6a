/*
 * Registers the JSON routes for player accounts, profiles, per-player data, weekly statistics and
 * leaderboards, and creates the tables behind them. A login turns a device id or custom id into a
 * player id and a session token; the other routes turn that token back into a player and the title
 * stored with the account. Requests are mostly checked before the database is touched, and writes
 * run in a transaction, so a refusal thrown inside leaves nothing half done. Statistics are filed
 * under a week number taken from the service clock, so a new week starts with empty boards.
 */
#include "backend/BackendRoutes.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/Secrets.h"

namespace server {
namespace {

// Login issues tokens under this kind and RequirePlayer asks for the same one. Changing it would
// leave sessions already issued under the old kind unmatched.
constexpr std::string_view kSessionKind = "backend";
constexpr size_t kMaxLoginId = 256;
constexpr size_t kMaxTitleId = 32;
// This limit and the avatar one count characters, through CheckedText; the key, value and
// statistic name limits below are compared with size() and so count bytes.
constexpr size_t kMaxDisplayName = 25;
constexpr size_t kMaxAvatarUrl = 256;
constexpr size_t kMaxKey = 64;
constexpr size_t kMaxValue = 4096;
constexpr size_t kMaxStatisticName = 64;
constexpr int64_t kMaxStartPosition = 1000000000;

// Characters, not bytes: a Cyrillic or Greek name of 25 letters is 50 bytes. The parser has
// already refused text that is not UTF-8.
size_t Characters(const std::string& text) {
    // Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 is one per code point.
    // The two bytes C3 A9 count as 1, while a letter followed by a separate combining accent
    // counts as 2.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string CheckedText(const ApiRequest& req, const char* member, size_t minChars,
                        size_t maxChars) {
    // A UTF-8 character takes at most four bytes, so the limit passed here leaves room for any
    // text within maxChars: 25 characters need at most 100 bytes. The exact count follows, because
    // 100 ASCII letters fit that size too.
    std::string text = req.Text(member, maxChars * 4);
    size_t n = Characters(text);
    if (n < minChars || n > maxChars)
        throw ApiError(400, std::string("\"") + member + "\" must be " + std::to_string(minChars) +
                                " to " + std::to_string(maxChars) + " characters");
    return text;
}

std::string StatisticName(const nlohmann::json& value, const char* where) {
    // This check comes first because get_ref throws the JSON library's own exception on another
    // type. It also turns away the null that the leaderboard routes pass when the member is
    // absent.
    if (!value.is_string()) throw ApiError(400, std::string(where) + " must be a text");
    const auto& name = value.get_ref<const std::string&>();
    if (name.empty() || name.size() > kMaxStatisticName)
        throw ApiError(400, std::string(where) + " must be 1 to " +
                                std::to_string(kMaxStatisticName) + " bytes");
    return name;
}

// Fractions are refused even when whole, since 5.0 is held as a floating-point number and matches
// neither branch.
int32_t Int32Value(const nlohmann::json& value, const char* where) {
    bool fits = false;
    // Unsigned is tested first because is_number_integer is true for unsigned numbers as well.
    // Read as int64_t, 18446744073709551615 would turn into -1 and pass the range check; compared
    // as uint64_t it is refused, as is 2147483648.
    if (value.is_number_unsigned())
        fits = value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    else if (value.is_number_integer())
        fits = value.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
               value.get<int64_t>() <= std::numeric_limits<int32_t>::max();
    if (!fits) throw ApiError(400, std::string(where) + " must be a 32-bit integer");
    return static_cast<int32_t>(value.get<int64_t>());
}

// Who a session is, with the edition the account belongs to.
struct Player {
    std::string id;
    // Statistics and boards are looked up by this stored title and not by one from the request, so
    // a session reaches only the boards of its own edition.
    std::string title;
};

// Must be given the connection that the caller goes on to use, so that inside a transaction the
// account is read together with the caller's own queries. A session whose player row is not found
// gets a 401, so the returned title always comes from a stored row.
Player RequirePlayer(HttpService& http, SqlConnection& c, const ApiRequest& req) {
    std::string id = http.RequireSession(c, req, kSessionKind);
    SqlResult r = c.Query("SELECT title_id FROM backend_players WHERE player_id = $1", {id});
    if (r.empty()) throw ApiError(401, "no valid session token");
    return Player{id, r[0].Text(0)};
}

// Reads columns by index, so the order has to match the select list of kBoardPage: id, name,
// avatar, value. Positions count up from firstPosition and start at zero: a page from offset 20
// numbers its rows 20, 21, 22. No rows give an empty array, not null.
nlohmann::json Entries(const SqlResult& rows, int64_t firstPosition) {
    nlohmann::json entries = nlohmann::json::array();
    int64_t position = firstPosition;
    for (const SqlRow& row : rows.rows) {
        entries.push_back({{"playerId", row.Text(0)},
                           {"displayName", row.Text(1)},
                           {"avatarUrl", row.Text(2)},
                           {"value", row.Int(3)},
                           {"position", position++}});
    }
    return entries;
}

// Highest value first; among equal values, whoever reached the value first.
constexpr const char* kBoardPage =
    "SELECT s.player_id, p.display_name, p.avatar_url, s.value FROM backend_statistics s"
    " JOIN backend_players p ON p.player_id = s.player_id"
    " WHERE s.title_id = $1 AND s.name = $2 AND s.version = $3"
    " ORDER BY s.value DESC, s.reached_seq ASC, s.player_id ASC LIMIT $4 OFFSET $5";

}  // namespace

// Weeks are numbered from 0 by whole-number division: kEpochWeekMs + kWeekMs - 1 is still week 0
// and one millisecond later is week 1. Times before the epoch are held at 0, since the division
// would otherwise give negative versions.
int64_t BackendRoutes::VersionAt(int64_t unixMs) {
    if (unixMs < kEpochWeekMs) return 0;
    return (unixMs - kEpochWeekMs) / kWeekMs;
}

// Can run against a database that already has the tables, but then changes nothing: a column
// edited here does not reach an existing table. The ON CONFLICT clauses in the routes depend on
// these primary keys, so the two must change together.
void BackendRoutes::CreateTables(SqlConnection& db) {
    db.Script(
        "CREATE TABLE IF NOT EXISTS backend_players ("
        " player_id TEXT PRIMARY KEY,"
        " title_id TEXT NOT NULL,"
        " display_name TEXT NOT NULL,"
        " avatar_url TEXT NOT NULL,"
        " created_at BIGINT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS backend_logins ("
        " login_hash TEXT PRIMARY KEY,"
        " player_id TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS backend_user_data ("
        " player_id TEXT NOT NULL,"
        " data_key TEXT NOT NULL,"
        " data_value TEXT NOT NULL,"
        " PRIMARY KEY (player_id, data_key));"
        "CREATE TABLE IF NOT EXISTS backend_statistics ("
        " title_id TEXT NOT NULL,"
        " name TEXT NOT NULL,"
        " version BIGINT NOT NULL,"
        " player_id TEXT NOT NULL,"
        " value BIGINT NOT NULL,"
        " reached_seq BIGINT NOT NULL,"
        " reached_at BIGINT NOT NULL,"
        " PRIMARY KEY (title_id, name, version, player_id));"
        "CREATE INDEX IF NOT EXISTS backend_statistics_board"
        " ON backend_statistics (title_id, name, version, value, reached_seq)");
}

namespace {

std::string AsciiLower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return text;
}

// The bearer token must be a games-service session whose user has this name (names are told
// apart without regard to ASCII case there too).
void RequireNameSession(HttpService& http, SqlConnection& c, const ApiRequest& req,
                        const std::string& name) {
    auto user = http.SessionStore().Subject(c, "games", req.Bearer());
    // No accepted games-service session gives 401. A session that belongs to another name, or
    // whose user is no longer in games_users, gives 403 below.
    if (!user)
        throw ApiError(401, "a login by custom id needs the games-service session of that name");
    SqlResult found = c.Query("SELECT user_name FROM games_users WHERE user_id = $1", {*user});
    if (found.empty() || AsciiLower(found[0].Text(0)) != AsciiLower(name))
        throw ApiError(403, "the games-service session is another name's");
}

}  // namespace

// The handlers hold http by reference, so the service must outlive them.
void BackendRoutes::Register(HttpService& http) {
    http.PostJson("/backend/login", [&http](const ApiRequest& req) {
        const bool byDevice = req.body.contains("deviceId");
        const bool byCustom = req.body.contains("customId");
        // The two flags are equal when both ids are present and also when neither is, so one
        // comparison refuses both cases.
        if (byDevice == byCustom)
            throw ApiError(400, "exactly one of \"deviceId\" and \"customId\" is needed");
        const char* member = byDevice ? "deviceId" : "customId";
        std::string id = req.Text(member, kMaxLoginId);
        if (id.empty()) throw ApiError(400, std::string("\"") + member + "\" is empty");
        std::string title = req.Text("titleId", kMaxTitleId, false);
        bool create = req.Flag("createAccount", false);
        // The title and the kind of id are hashed with the id, so one id under two titles, or the
        // same text as device id and as custom id, leads to separate accounts. The tables keep
        // only this hash: changing the prefix, the order or the separators would cut existing
        // players off from their accounts.
        std::string loginHash = Secrets::Hash(std::string("velquor-backend-login\n") + title +
                                              "\n" + member + "\n" + id);

        return http.Db().Transaction([&](SqlConnection& c) {
            // A custom id is the player's games-service name, which anyone can read on a
            // leaderboard: the login must come with that name's games-service session.
            if (byCustom) RequireNameSession(http, c, req, id);
            bool created = false;
            SqlResult found =
                c.Query("SELECT player_id FROM backend_logins WHERE login_hash = $1", {loginHash});
            std::string playerId;
            if (!found.empty()) {
                playerId = found[0].Text(0);
            } else {
                // Without createAccount an unknown id is only reported, so a client can find out
                // whether an account exists without making one.
                if (!create) throw ApiError(404, "no account has this id");
                std::string fresh = Secrets::RandomHex(8);
                std::transform(fresh.begin(), fresh.end(), fresh.begin(), [](unsigned char ch) {
                    return static_cast<char>(std::toupper(ch));
                });
                // Two first logins of one id at once: the second finds the first's account.
                SqlResult inserted = c.Query(
                    "INSERT INTO backend_logins (login_hash, player_id) VALUES ($1, $2)"
                    " ON CONFLICT (login_hash) DO NOTHING RETURNING player_id",
                    {loginHash, fresh});
                // DO NOTHING returns no row on a conflict, so an empty result means that another
                // login took the hash after the lookup above. The fresh id is dropped, the stored
                // one is read, and newlyCreated stays false.
                if (inserted.empty()) {
                    playerId = c.Query("SELECT player_id FROM backend_logins WHERE login_hash = $1",
                                       {loginHash})[0]
                                   .Text(0);
                } else {
                    playerId = fresh;
                    created = true;
                    // Written in the same transaction as the login row, since a login that pointed
                    // to no player would be refused by RequirePlayer ever after. Name and avatar
                    // start as empty texts because the columns are NOT NULL.
                    c.Query(
                        "INSERT INTO backend_players (player_id, title_id, display_name, "
                        "avatar_url, created_at) VALUES ($1, $2, '', '', $3)",
                        {playerId, title, http.Clock().NowMs()});
                }
            }
            // Issued on the transaction's connection, so the token and a new account are committed
            // together.
            std::string token = http.SessionStore().Issue(c, kSessionKind, playerId);
            return nlohmann::json{
                {"playerId", playerId}, {"sessionToken", token}, {"newlyCreated", created}};
        });
    });

    http.PostJson("/backend/profile/display-name", [&http](const ApiRequest& req) {
        std::string name = CheckedText(req, "displayName", 1, kMaxDisplayName);
        http.Db().Transaction([&](SqlConnection& c) {
            Player p = RequirePlayer(http, c, req);
            c.Query("UPDATE backend_players SET display_name = $1 WHERE player_id = $2",
                    {name, p.id});
        });
        return nlohmann::json::object();
    });

    http.PostJson("/backend/profile/avatar-url", [&http](const ApiRequest& req) {
        // The minimum of 0 lets an empty text clear the avatar, whereas a display name needs at
        // least one character.
        std::string url = CheckedText(req, "avatarUrl", 0, kMaxAvatarUrl);
        http.Db().Transaction([&](SqlConnection& c) {
            Player p = RequirePlayer(http, c, req);
            c.Query("UPDATE backend_players SET avatar_url = $1 WHERE player_id = $2", {url, p.id});
        });
        return nlohmann::json::object();
    });

    http.PostJson("/backend/user-data/update", [&http](const ApiRequest& req) {
        auto data = req.body.find("data");
        if (data == req.body.end() || !data->is_object())
            throw ApiError(400, "\"data\" must be an object of texts");
        if (data->size() > kMaxDataKeys)
            throw ApiError(400,
                           "\"data\" names more than " + std::to_string(kMaxDataKeys) + " keys");
        // The whole object is checked and copied before the transaction opens, so one bad key or
        // value refuses the request before anything is written.
        std::vector<std::pair<std::string, std::string>> values;
        for (const auto& [key, value] : data->items()) {
            if (key.empty() || key.size() > kMaxKey)
                throw ApiError(400,
                               "a data key must be 1 to " + std::to_string(kMaxKey) + " bytes");
            if (!value.is_string())
                throw ApiError(400, "the value of \"" + key + "\" must be a text");
            if (value.get_ref<const std::string&>().size() > kMaxValue)
                throw ApiError(400, "the value of \"" + key + "\" is longer than " +
                                        std::to_string(kMaxValue) + " bytes");
            values.emplace_back(key, value.get<std::string>());
        }
        http.Db().Transaction([&](SqlConnection& c) {
            // Keys in the request are added or overwritten; those it leaves out stay as they are,
            // and nothing in this route removes one.
            Player p = RequirePlayer(http, c, req);
            for (const auto& [key, value] : values)
                c.Query(
                    "INSERT INTO backend_user_data (player_id, data_key, data_value)"
                    " VALUES ($1, $2, $3) ON CONFLICT (player_id, data_key)"
                    " DO UPDATE SET data_value = excluded.data_value",
                    {p.id, key, value});
            // Checked after the writes so keys already held count once; a refusal rolls back.
            int64_t keys =
                c.Query("SELECT COUNT(*) FROM backend_user_data WHERE player_id = $1", {p.id})[0]
                    .Int(0);
            if (keys > static_cast<int64_t>(kMaxDataKeys))
                throw ApiError(
                    400, "a player keeps at most " + std::to_string(kMaxDataKeys) + " data keys");
        });
        return nlohmann::json::object();
    });

    http.PostJson("/backend/user-data/get", [&http](const ApiRequest& req) {
        // The lease has to live until the rows are read, as the session check and the query both
        // use its connection. This is a read with no transaction around it.
        auto lease = http.Db().Acquire();
        Player p = RequirePlayer(http, *lease, req);
        SqlResult rows = lease->Query(
            "SELECT data_key, data_value FROM backend_user_data WHERE player_id = $1", {p.id});
        // Begins as an object so that a player without data gets {} and not null.
        nlohmann::json data = nlohmann::json::object();
        for (const SqlRow& row : rows.rows) data[row.Text(0)] = row.Text(1);
        return nlohmann::json{{"data", std::move(data)}};
    });

    http.PostJson("/backend/statistics/update", [&http](const ApiRequest& req) {
        auto list = req.body.find("statistics");
        if (list == req.body.end() || !list->is_array())
            throw ApiError(400, "\"statistics\" must be a list");
        if (list->size() > kMaxStatistics)
            throw ApiError(400, "\"statistics\" holds more than " + std::to_string(kMaxStatistics) +
                                    " values");
        // Keeps the order of the request, and a name may come twice. The updates are applied one
        // after another, so with 5 and then 7 for one name the board ends at 7.
        std::vector<std::pair<std::string, int32_t>> updates;
        for (const auto& item : *list) {
            if (!item.is_object()) throw ApiError(400, "each statistic must be an object");
            auto name = item.find("name");
            auto value = item.find("value");
            if (name == item.end()) throw ApiError(400, "a statistic's \"name\" is missing");
            if (value == item.end()) throw ApiError(400, "a statistic's \"value\" is missing");
            updates.emplace_back(StatisticName(*name, "a statistic's \"name\""),
                                 Int32Value(*value, "a statistic's \"value\""));
        }
        // The clock is read once, so all updates of a request and the count after them use the
        // same week, even if the week turns while they run.
        const int64_t now = http.Clock().NowMs();
        const int64_t version = VersionAt(now);
        http.Db().Transaction([&](SqlConnection& c) {
            Player p = RequirePlayer(http, c, req);
            for (const auto& [name, value] : updates) {
                SqlResult held = c.Query(
                    "SELECT value FROM backend_statistics WHERE title_id = $1 AND name = $2"
                    " AND version = $3 AND player_id = $4",
                    {p.title, name, version, p.id});
                // Sending a held value again must not cost the player their place among ties. With
                // 50 held at sequence 3, another 50 keeps 3; going to 60 and back to 50 takes a
                // new sequence each time and ends behind those already at 50.
                if (!held.empty() && held[0].Int(0) == value) continue;
                // The order of reaching a value on this board, for ties.
                int64_t seq = c.Query(
                                   "SELECT COALESCE(MAX(reached_seq), 0) FROM backend_statistics"
                                   " WHERE title_id = $1 AND name = $2 AND version = $3",
                                   {p.title, name, version})[0]
                                  .Int(0) +
                              1;
                // The latest value replaces the held one even when it is lower; this is not a
                // best-score rule. The sequence is one above the board's highest, so the first row
                // of an empty board gets 0 + 1 = 1.
                c.Query(
                    "INSERT INTO backend_statistics (title_id, name, version, player_id, value,"
                    " reached_seq, reached_at) VALUES ($1, $2, $3, $4, $5, $6, $7)"
                    " ON CONFLICT (title_id, name, version, player_id) DO UPDATE SET"
                    " value = excluded.value, reached_seq = excluded.reached_seq,"
                    " reached_at = excluded.reached_at",
                    {p.title, name, version, p.id, static_cast<int64_t>(value), seq, now});
            }
            // Counts all of the player's names for this week after the writes, so an overwritten
            // statistic counts once. Going over the limit throws and undoes the whole request.
            // Rows of earlier weeks are not counted.
            int64_t held = c.Query(
                                "SELECT COUNT(*) FROM backend_statistics WHERE title_id = $1"
                                " AND version = $2 AND player_id = $3",
                                {p.title, version, p.id})[0]
                               .Int(0);
            if (held > static_cast<int64_t>(kMaxStatistics))
                throw ApiError(400, "a player keeps at most " + std::to_string(kMaxStatistics) +
                                        " statistics a week");
        });
        return nlohmann::json::object();
    });

    http.PostJson("/backend/statistics/get", [&http](const ApiRequest& req) {
        auto lease = http.Db().Acquire();
        Player p = RequirePlayer(http, *lease, req);
        // Reads the current week only. Once the week turns the list is empty until the next
        // update, though the older rows stay in the table.
        SqlResult rows = lease->Query(
            "SELECT name, value FROM backend_statistics WHERE title_id = $1 AND version = $2"
            " AND player_id = $3 ORDER BY name",
            {p.title, VersionAt(http.Clock().NowMs()), p.id});
        nlohmann::json list = nlohmann::json::array();
        for (const SqlRow& row : rows.rows)
            list.push_back({{"name", row.Text(0)}, {"value", row.Int(1)}});
        return nlohmann::json{{"statistics", std::move(list)}};
    });

    http.PostJson("/backend/leaderboard/get", [&http](const ApiRequest& req) {
        // The member is looked up with contains first because operator[] on a const JSON object is
        // undefined for a missing key. The null used instead fails in StatisticName as a 400.
        std::string name =
            StatisticName(req.body.contains("statistic") ? req.body["statistic"] : nlohmann::json(),
                          "\"statistic\"");
        // Zero-based, as it becomes the query's OFFSET: 0 starts at the leader. A start beyond the
        // end of the board gives an empty list, not an error.
        int64_t start = req.Integer("startPosition", 0, kMaxStartPosition);
        int64_t count = req.Integer("maxResults", 1, 100);
        const int64_t current = VersionAt(http.Clock().NowMs());
        int64_t version = current;
        // A missing or null version means the current week, while a number selects that week's
        // board, so earlier weeks can still be read. A week without rows gives an empty page.
        if (req.body.contains("version") && !req.body["version"].is_null())
            version = req.Integer("version", 0, std::numeric_limits<int32_t>::max());
        auto lease = http.Db().Acquire();
        Player p = RequirePlayer(http, *lease, req);
        SqlResult rows = lease->Query(kBoardPage, {p.title, name, version, count, start});
        return nlohmann::json{{"version", version}, {"entries", Entries(rows, start)}};
    });

    http.PostJson("/backend/leaderboard/around-player", [&http](const ApiRequest& req) {
        std::string name =
            StatisticName(req.body.contains("statistic") ? req.body["statistic"] : nlohmann::json(),
                          "\"statistic\"");
        int64_t count = req.Integer("maxResults", 1, 100);
        const int64_t version = VersionAt(http.Clock().NowMs());
        // One transaction for the place and the page, so a concurrent update cannot shift
        // one against the other.
        return http.Db().Transaction([&](SqlConnection& c) {
            Player p = RequirePlayer(http, c, req);
            SqlResult own = c.Query(
                "SELECT value, reached_seq FROM backend_statistics WHERE title_id = $1"
                " AND name = $2 AND version = $3 AND player_id = $4",
                {p.title, name, version, p.id});
            // A player with no value this week has no place to centre on and gets the top of the
            // board.
            int64_t start = 0;
            if (!own.empty()) {
                int64_t value = own[0].Int(0);
                int64_t seq = own[0].Int(1);
                // Counts the rows ahead of the player, which is their zero-based position. The
                // conditions repeat the order in kBoardPage (value, then sequence, then player id)
                // and must change with it. With 90, 70 at sequence 4 and 70 at sequence 9, the
                // last player has two rows ahead and gets place 2.
                int64_t place =
                    c.Query(
                         "SELECT COUNT(*) FROM backend_statistics WHERE title_id = $1"
                         " AND name = $2 AND version = $3 AND (value > $4 OR (value = $4 AND"
                         " (reached_seq < $5 OR (reached_seq = $5 AND player_id < $6))))",
                         {p.title, name, version, value, seq, p.id})[0]
                        .Int(0);
                int64_t total = c.Query(
                                     "SELECT COUNT(*) FROM backend_statistics WHERE title_id = $1"
                                     " AND name = $2 AND version = $3",
                                     {p.title, name, version})[0]
                                    .Int(0);
                // Puts the player mid-page, then moves the page back so it stays full near the
                // end. With count 10 and total 50, place 20 starts at min(15, 40) = 15 and place
                // 48 at min(43, 40) = 40. On a board of 4 rows total - count is -6, and the max
                // with 0 keeps the OFFSET from going negative.
                start = std::max<int64_t>(0, std::min(place - count / 2, total - count));
            }
            SqlResult rows = c.Query(kBoardPage, {p.title, name, version, count, start});
            return nlohmann::json{{"version", version}, {"entries", Entries(rows, start)}};
        });
    });
}

}  // namespace server
