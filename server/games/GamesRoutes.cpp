/*
 * Serves the games endpoints over three tables: users, scores and achievement progress. Sign-in
 * claims a name or checks its secret and issues a token; the other handlers require that token's
 * session before they read or write game rows. A reported score goes to three spans, all time,
 * this week and this day, each with its own best, while a load reads one span and ranks its rows
 * in one shared order. The handlers hold the HttpService by reference and some also hold this, so
 * both must outlive the registered routes.
 */
#include "games/GamesRoutes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "core/Secrets.h"

namespace server {

namespace {

// Counted in characters, not bytes; UserName does the counting.
constexpr size_t kNameMax = 25;
constexpr size_t kSecretMin = 32;
constexpr size_t kSecretMax = 128;
constexpr size_t kIdMax = 128;
constexpr size_t kImageUrlMax = 256;
constexpr int64_t kRowsMax = 25;
constexpr size_t kUserIdsMax = 100;
constexpr int64_t kDayMs = 86400000;
// A score is kept as 20 decimal digits, so text order is number order on both engines and
// the whole unsigned 64-bit range fits.
constexpr size_t kScoreDigits = 20;

// Pads with zeros on the left: 950 becomes 17 zeros and then 950, which sorts below the key of
// 1000, where the bare text "950" would sort above "1000". The largest uint64_t has 20 digits, so
// the subtraction cannot go below zero.
std::string ScoreKey(uint64_t value) {
    std::string digits = std::to_string(value);
    return std::string(kScoreDigits - digits.size(), '0') + digits;
}

// Undoes ScoreKey: leading zeros add nothing to the sum. It expects digits only, as ScoreKey
// writes them.
uint64_t ScoreFromKey(const std::string& key) {
    uint64_t v = 0;
    for (char c : key) v = v * 10 + static_cast<uint64_t>(c - '0');
    return v;
}

// Groups the digits in threes for display.
std::string Formatted(uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits from it to the end are a multiple of three:
        // in 1234567 at i = 1 (6 left) and i = 4 (3 left), giving 1,234,567. The test i > 0 keeps
        // 123456 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The score member: decimal digits in a text (the whole unsigned 64-bit range), or a JSON
// integer of zero or more.
uint64_t ScoreMember(const ApiRequest& r) {
    auto it = r.body.find("score");
    // The JSON library keeps a non-negative integer it parses as unsigned, so values above the
    // int64_t range are taken here, before the signed read below.
    if (it != r.body.end() && it->is_number_unsigned()) return it->get<uint64_t>();
    if (it != r.body.end() && it->is_number_integer() && it->get<int64_t>() >= 0)
        return static_cast<uint64_t>(it->get<int64_t>());
    if (it == r.body.end() || !it->is_string())
        throw ApiError(400, "\"score\" must be a whole number of zero or more");
    const std::string& s = it->get_ref<const std::string&>();
    // Leading zeros count towards the length: "007" is read as 7, but 21 zeros are refused.
    if (s.empty() || s.size() > kScoreDigits ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw ApiError(400, "\"score\" must be a whole number of zero or more");
    // Both texts have 20 digits here, so comparing them as text compares them as numbers; a
    // shorter text fits in any case. Without this check std::stoull would throw its own
    // out_of_range instead of an ApiError.
    if (s.size() == kScoreDigits && s > std::to_string(std::numeric_limits<uint64_t>::max()))
        throw ApiError(400, "\"score\" is larger than 18446744073709551615");
    return std::stoull(s);
}

// Names are compared without ASCII case, so "Nightowl" cannot pass for "nightowl".
std::string NameKey(const std::string& name) {
    // The result is stored in the unique name_key column, so a change to the folding would stop
    // players from matching their existing rows. Bytes outside A to Z pass unchanged, which keeps
    // UTF-8 sequences whole and leaves É and é as different letters.
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

std::string UserName(const ApiRequest& r) {
    // UTF-8 uses up to four bytes for a character, so 25 characters can need 100 bytes; the exact
    // limit is applied after trimming.
    std::string name = r.Text("userName", kNameMax * 4);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    size_t characters = 0;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) throw ApiError(400, "\"userName\" holds a control character");
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so "Zoë" is four
        // bytes but three characters.
        if ((c & 0xC0) != 0x80) ++characters;
    }
    // A name of spaces alone is empty after the trimming and fails here.
    if (characters == 0 || characters > kNameMax)
        throw ApiError(400, "\"userName\" must have 1 to 25 characters");
    return name;
}

// The day and the week (from Monday 00:00 UTC) a moment falls in, as span keys of the scores.
struct Spans {
    // "d" and the number of whole days since 1970-01-01 UTC.
    std::string day;
    // "w" and the day number of the week's Monday.
    std::string week;
};

Spans SpansAt(int64_t nowMs) {
    // Rounds down for moments before 1970 too: -1 ms gives -((1 + 86399999) / 86400000) = -1,
    // where plain division would give 0 and make that day part of day 0.
    int64_t days = nowMs >= 0 ? nowMs / kDayMs : -((-nowMs + kDayMs - 1) / kDayMs);
    // 1970-01-01 was a Thursday: three days after a Monday.
    int64_t sinceMonday = ((days + 3) % 7 + 7) % 7;
    // Day 10 was a Sunday: (10 + 3) % 7 = 6, so the keys are "d10" and "w4", and day 11 opens
    // "w11". The letters keep the two keys apart on a Monday, when both carry the same number.
    return {"d" + std::to_string(days), "w" + std::to_string(days - sinceMonday)};
}

// Turns the request's word into the key stored in the span column. The caller passes spans from
// the same SpansAt that reports use, so "daily" finds just the rows written on the current UTC
// day.
std::string SpanMember(const ApiRequest& r, const Spans& spans) {
    std::string span = r.Text("timeSpan", 16, false);
    if (span.empty() || span == "allTime") return "all";
    if (span == "daily") return spans.day;
    if (span == "weekly") return spans.week;
    throw ApiError(400, "\"timeSpan\" must be \"daily\", \"weekly\" or \"allTime\"");
}

// An id that is not configured ends the request with 400, so rows are written only under ids from
// the lists.
void RequireKnown(const std::vector<std::string>& known, const std::string& id, const char* what) {
    if (std::find(known.begin(), known.end(), id) == known.end())
        throw ApiError(400, std::string("unknown ") + what + " \"" + id + "\"");
}

// A request that names a player other than the signed-in one is refused: a player writes
// only their own scores and progress.
void RequireSelf(const ApiRequest& r, const std::string& self) {
    auto it = r.body.find("userId");
    // No userId, or a null one, is fine because the session already names the player. A userId
    // that is not a text is refused like someone else's id.
    if (it == r.body.end() || it->is_null()) return;
    if (!it->is_string() || it->get<std::string>() != self)
        throw ApiError(403, "a player writes only their own scores and achievements");
}

// Reads a list of ids given either as a JSON array of texts or as one text with commas, and drops
// empty entries.
std::vector<std::string> IdList(const ServerSettings& settings, const std::string& key,
                                const std::vector<std::string>& fallback) {
    const nlohmann::json* value = settings.Find(key);
    if (!value) return fallback;
    std::vector<std::string> ids;
    if (value->is_array()) {
        for (const auto& v : *value)
            if (v.is_string() && !v.get<std::string>().empty()) ids.push_back(v.get<std::string>());
    } else if (value->is_string()) {
        std::string text = value->get<std::string>();
        size_t start = 0;
        // The <= lets a trailing comma end cleanly: in "a,b," the last round starts at 4, the
        // text's size, finds an empty piece, skips it and stops. Spaces are kept as part of an id.
        while (start <= text.size()) {
            size_t comma = text.find(',', start);
            std::string id =
                text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!id.empty()) ids.push_back(id);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    // A setting without a usable id, such as [] or a number, gives the fallback, so the list
    // cannot be configured empty.
    return ids.empty() ? fallback : ids;
}

// Expects user_id and value_key as the row's first two columns. The value goes out as text because
// a client that reads JSON numbers as doubles loses digits above 2^53.
nlohmann::json ScoreJson(const SqlRow& row, int64_t rank) {
    uint64_t value = ScoreFromKey(row.Text(1));
    return {{"userId", row.Text(0)},
            {"rank", rank},
            {"value", std::to_string(value)},
            {"formattedValue", Formatted(value)}};
}

// Rows of one leaderboard span, best first: equal scores rank by who reached them first.
constexpr const char* kOrder = " ORDER BY value_key DESC, reached_at ASC, user_id ASC";

// How many rows of the span come before this one.
int64_t RowsAhead(SqlConnection& c, const std::string& board, const std::string& span,
                  const SqlRow& row) {
    // The condition is kOrder written as comparisons, and the two must change together, or a row's
    // rank would disagree with its place on a page. The row must hold user_id, value_key and
    // reached_at in that order. Since user_id is unique within a span, no two rows tie: scores of
    // 900, 900 and 800 rank 1, 2 and 3.
    SqlResult r = c.Query(
        "SELECT COUNT(*) FROM games_scores WHERE leaderboard_id = $1 AND span = $2 AND"
        " (value_key > $3 OR (value_key = $3 AND (reached_at < $4 OR"
        " (reached_at = $4 AND user_id < $5))))",
        {board, span, row.Text(1), row.Int(2), row.Text(0)});
    return r[0].Int(0);
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<std::string>& GamesRoutes::DefaultLeaderboardIds() {
    static const std::vector<std::string> ids{
        "velquor.leaderboard.bank_total", "velquor.leaderboard.daily_challenge",
        "velquor.leaderboard.mode_original", "velquor.leaderboard.mode_time",
        "velquor.leaderboard.duels_won"};
    return ids;
}

// With no ids in the settings, /games/achievements/load lists the achievements in this order.
const std::vector<std::string>& GamesRoutes::DefaultAchievementIds() {
    static const std::vector<std::string> ids{
        "velquor.achievement.bank_1000000000",    "velquor.achievement.bank_100000000",
        "velquor.achievement.bank_50000000",      "velquor.achievement.bank_5000000",
        "velquor.achievement.first_answer",       "velquor.achievement.games_won_2",
        "velquor.achievement.games_won_1",        "velquor.achievement.right_answers_5000",
        "velquor.achievement.right_answers_1000", "velquor.achievement.right_answers_500",
        "velquor.achievement.right_answers_200",  "velquor.achievement.right_answers_100",
        "velquor.achievement.right_answers_50",   "velquor.achievement.lost_early_5",
        "velquor.achievement.games_played_10000", "velquor.achievement.games_played_1000",
        "velquor.achievement.games_played_500",   "velquor.achievement.games_played_200",
        "velquor.achievement.games_played_100",   "velquor.achievement.games_played_50",
        "velquor.achievement.games_played_30"};
    return ids;
}

// The settings are read once, here; a later change to them does not reach the routes.
GamesRoutes::GamesRoutes(const ServerSettings& settings)
    : leaderboards_(IdList(settings, "games.leaderboardIds", DefaultLeaderboardIds())),
      achievements_(IdList(settings, "games.achievementIds", DefaultAchievementIds())) {}

void GamesRoutes::CreateTables(SqlConnection& db) {
    // The upserts below rest on these keys: each ON CONFLICT needs the matching UNIQUE or PRIMARY
    // KEY. IF NOT EXISTS leaves an existing table as it is, so a column added here does not appear
    // in a database that already has the table.
    db.Script(
        "CREATE TABLE IF NOT EXISTS games_users ("
        " user_id TEXT PRIMARY KEY,"
        " name_key TEXT NOT NULL UNIQUE,"
        " user_name TEXT NOT NULL,"
        " secret_hash TEXT NOT NULL,"
        " image_url TEXT NOT NULL,"
        " created_at BIGINT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS games_scores ("
        " leaderboard_id TEXT NOT NULL,"
        " span TEXT NOT NULL,"
        " user_id TEXT NOT NULL,"
        " value_key TEXT NOT NULL,"
        " reached_at BIGINT NOT NULL,"
        " PRIMARY KEY (leaderboard_id, span, user_id));"
        "CREATE INDEX IF NOT EXISTS games_scores_rank"
        " ON games_scores (leaderboard_id, span, value_key);"
        "CREATE TABLE IF NOT EXISTS games_achievements ("
        " user_id TEXT NOT NULL,"
        " achievement_id TEXT NOT NULL,"
        " percent DOUBLE PRECISION NOT NULL,"
        " updated_at BIGINT NOT NULL,"
        " PRIMARY KEY (user_id, achievement_id))");
}

void GamesRoutes::Register(HttpService& http) {
    // The first sign-in with a name claims it, and later ones must bring the same secret. There is
    // no separate registration.
    http.PostJson("/games/sign-in", [&http](const ApiRequest& r) {
        std::string name = UserName(r);
        std::string secret = r.Text("secret", kSecretMax);
        if (secret.size() < kSecretMin)
            throw ApiError(400, "\"secret\" must have at least 32 characters");
        std::string imageUrl = r.Text("imageUrl", kImageUrlMax, false);
        if (!imageUrl.empty() && imageUrl.rfind("https://", 0) != 0 &&
            imageUrl.rfind("http://", 0) != 0)
            throw ApiError(400, "\"imageUrl\" must be an http:// or https:// address");
        std::string hash = Secrets::Hash(secret);
        int64_t now = http.Clock().NowMs();
        return http.Db().Transaction([&](SqlConnection& c) {
            // Becomes the player's id only if the insert below makes a row; a known player keeps
            // the id read further down.
            std::string candidate = Secrets::RandomHex(8);
            // Inserting first, instead of looking the name up first, leaves it to the unique key
            // to decide between two players who claim the same name at once: one gets a row, the
            // other goes on to the secret check.
            SqlResult made = c.Query(
                "INSERT INTO games_users (user_id, name_key, user_name, secret_hash, image_url,"
                " created_at) VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (name_key) DO NOTHING"
                " RETURNING user_id",
                {candidate, NameKey(name), name, hash, imageUrl, now});
            // RETURNING gives a row only when one was inserted; DO NOTHING gives none.
            bool created = !made.empty();
            std::string userId = candidate;
            if (!created) {
                SqlResult known = c.Query(
                    "SELECT user_id, secret_hash, user_name FROM games_users"
                    " WHERE name_key = $1",
                    {NameKey(name)});
                // The name is taken, so the hash of the secret sent must equal the stored one;
                // otherwise no token is issued.
                if (known.empty() || !Secrets::Same(known[0].Text(1), hash))
                    throw ApiError(403, "the name \"" + name +
                                            "\" is claimed on this server by another player");
                userId = known[0].Text(0);
                // The spelling of the first claim stands: a player who claimed "Nightowl" and
                // signs in as "NIGHTOWL" is answered "Nightowl".
                name = known[0].Text(2);
                // A sign-in without an image keeps the stored one.
                if (!imageUrl.empty())
                    c.Query("UPDATE games_users SET image_url = $1 WHERE user_id = $2",
                            {imageUrl, userId});
            }
            // Issued on the transaction's connection, so a new user and their first session are
            // stored together or not at all.
            std::string token = http.SessionStore().Issue(c, kSessionKind, userId);
            return nlohmann::json{{"userId", userId},
                                  {"userName", name},
                                  {"sessionToken", token},
                                  {"newlyCreated", created}};
        });
    });

    http.PostJson("/games/sign-out", [&http](const ApiRequest& r) {
        auto lease = http.Db().Acquire();
        // The session is checked before the delete because Revoke says nothing about a token it
        // does not find.
        http.RequireSession(*lease, r, kSessionKind);
        http.SessionStore().Revoke(*lease, kSessionKind, r.Bearer());
        return nlohmann::json::object();
    });

    http.PostJson("/games/scores/report", [this, &http](const ApiRequest& r) {
        std::string board = r.Text("leaderboardId", kIdMax);
        uint64_t score = ScoreMember(r);
        RequireKnown(leaderboards_, board, "leaderboard");
        // One clock reading gives both the span keys and reached_at, so a report around midnight
        // cannot carry a time outside its own day.
        int64_t now = http.Clock().NowMs();
        Spans spans = SpansAt(now);
        return http.Db().Transaction([&](SqlConnection& c) {
            std::string self = http.RequireSession(c, r, kSessionKind);
            RequireSelf(r, self);
            nlohmann::json best = nlohmann::json::object();
            // One report feeds three rows that are judged separately: 1200 after an all-time best
            // of 1500 leaves the "all" row alone but can still become today's best. An equal score
            // changes nothing, so the earlier reached_at keeps its better rank.
            for (const auto& [member, span] :
                 {std::pair<const char*, std::string>{"allTime", "all"},
                  {"weekly", spans.week},
                  {"daily", spans.day}}) {
                // A better score replaces the kept one with the time it was reached.
                c.Query(
                    "INSERT INTO games_scores (leaderboard_id, span, user_id, value_key,"
                    " reached_at) VALUES ($1, $2, $3, $4, $5)"
                    " ON CONFLICT (leaderboard_id, span, user_id) DO UPDATE SET"
                    " value_key = excluded.value_key, reached_at = excluded.reached_at"
                    " WHERE excluded.value_key > games_scores.value_key",
                    {board, span, self, ScoreKey(score), now});
                // The upsert writes nothing for a lower score, so the standing best is read back.
                // A row exists by now in either case, which is why kept[0] needs no check.
                SqlResult kept = c.Query(
                    "SELECT value_key FROM games_scores WHERE leaderboard_id = $1 AND span = $2"
                    " AND user_id = $3",
                    {board, span, self});
                best[member] = std::to_string(ScoreFromKey(kept[0].Text(0)));
            }
            // Spans of days and weeks gone by are no longer asked for.
            c.Query(
                "DELETE FROM games_scores WHERE user_id = $1 AND span <> 'all' AND span <> $2"
                " AND span <> $3",
                {self, spans.day, spans.week});
            // Holds the best of each span after this report, not the score just sent. The delete
            // above covers this player's rows on every leaderboard, not just the reported one.
            return nlohmann::json{{"best", best}};
        });
    });

    // Answers in one of two ways: for named players, one lookup each with a counted rank;
    // otherwise one page of the whole span, ranked by position. The player's own score is added in
    // both.
    http.PostJson("/games/scores/load", [this, &http](const ApiRequest& r) {
        std::string board = r.Text("leaderboardId", kIdMax);
        RequireKnown(leaderboards_, board, "leaderboard");
        std::string start = r.Text("start", 16, false);
        if (!start.empty() && start != "top" && start != "player")
            throw ApiError(400, "\"start\" must be \"top\" or \"player\"");
        std::string collection = r.Text("collection", 16, false);
        if (!collection.empty() && collection != "public" && collection != "social")
            throw ApiError(400, "\"collection\" must be \"public\" or \"social\"");
        int64_t rows = r.body.contains("rowCount") ? r.Integer("rowCount", 1, kRowsMax) : 10;
        std::string span = SpanMember(r, SpansAt(http.Clock().NowMs()));
        // A set, so a player named twice is listed once.
        std::set<std::string> only;
        // A missing, null or empty list leaves the set empty, and an empty set means no filter
        // rather than no players.
        if (auto it = r.body.find("userIds"); it != r.body.end() && !it->is_null()) {
            if (!it->is_array() || it->size() > kUserIdsMax)
                throw ApiError(400, "\"userIds\" must be a list of at most 100 ids");
            for (const auto& id : *it) {
                if (!id.is_string()) throw ApiError(400, "\"userIds\" must hold texts");
                only.insert(id.get<std::string>());
            }
        }
        auto lease = http.Db().Acquire();
        SqlConnection& c = *lease;
        std::string self = http.RequireSession(c, r, kSessionKind);
        // This server keeps no friends: a player's social circle is the player alone.
        if (collection == "social") only = {self};

        nlohmann::json out{{"leaderboardId", board},
                           {"scores", nlohmann::json::array()},
                           {"localUserScore", nullptr},
                           {"rangeStart", 0},
                           {"rangeCount", 0}};
        SqlResult own = c.Query(
            "SELECT user_id, value_key, reached_at FROM games_scores WHERE leaderboard_id = $1"
            " AND span = $2 AND user_id = $3",
            {board, span, self});
        // Stays 0 when the player has no score in this span; real ranks start at 1.
        int64_t ownRank = 0;
        if (!own.empty()) {
            ownRank = RowsAhead(c, board, span, own[0]) + 1;
            out["localUserScore"] = ScoreJson(own[0], ownRank);
        }

        std::vector<nlohmann::json> scores;
        // With named players "start" has no effect.
        if (!only.empty()) {
            for (const std::string& id : only) {
                SqlResult row = c.Query(
                    "SELECT user_id, value_key, reached_at FROM games_scores WHERE"
                    " leaderboard_id = $1 AND span = $2 AND user_id = $3",
                    {board, span, id});
                // Players without a score in this span are left out. The ranks are places on the
                // whole leaderboard, so they can have gaps, such as 3, 17 and 240.
                if (!row.empty())
                    scores.push_back(ScoreJson(row[0], RowsAhead(c, board, span, row[0]) + 1));
            }
            // The set yields players in id order, so they are put in rank order before the cut
            // below, which then drops the worst ranks.
            std::sort(scores.begin(), scores.end(), [](const auto& a, const auto& b) {
                return a["rank"].template get<int64_t>() < b["rank"].template get<int64_t>();
            });
            if (static_cast<int64_t>(scores.size()) > rows)
                scores.resize(static_cast<size_t>(rows));
        } else {
            int64_t total = c.Query(
                                 "SELECT COUNT(*) FROM games_scores WHERE leaderboard_id = $1 AND"
                                 " span = $2",
                                 {board, span})[0]
                                .Int(0);
            int64_t offset = 0;
            // Puts the player near the middle of the page: rank 50 with 10 rows gives offset 50 -
            // 1 - 5 = 44, so ranks 45 to 54. Rank 3 would give -3 and is raised to 0. With 52 rows
            // in all, the offset is lowered to 42, so the last page is still full. A player
            // without a score gets the top page.
            if (start == "player" && ownRank > 0) {
                offset = std::max<int64_t>(0, ownRank - 1 - rows / 2);
                offset = std::min(offset, std::max<int64_t>(0, total - rows));
            }
            SqlResult page =
                c.Query(std::string("SELECT user_id, value_key, reached_at FROM games_scores WHERE"
                                    " leaderboard_id = $1 AND span = $2") +
                            kOrder + " LIMIT $3 OFFSET $4",
                        {board, span, rows, offset});
            // Position gives the rank: with offset 44 the first row is 45, the number RowsAhead +
            // 1 gives for it, because both follow the same order.
            for (size_t i = 0; i < page.rows.size(); ++i)
                scores.push_back(ScoreJson(page[i], offset + static_cast<int64_t>(i) + 1));
        }
        // rangeStart is the first listed rank and rangeCount the number of rows in this answer,
        // not in the span. Both stay 0 for an empty list.
        if (!scores.empty()) {
            out["rangeStart"] = scores.front()["rank"];
            out["rangeCount"] = scores.size();
        }
        out["scores"] = scores;
        return out;
    });

    http.PostJson("/games/users/load", [&http](const ApiRequest& r) {
        auto it = r.body.find("userIds");
        // Unlike in /games/scores/load, the list is required here.
        if (it == r.body.end() || !it->is_array() || it->size() > kUserIdsMax)
            throw ApiError(400, "\"userIds\" must be a list of at most 100 ids");
        for (const auto& id : *it)
            if (!id.is_string()) throw ApiError(400, "\"userIds\" must hold texts");
        auto lease = http.Db().Acquire();
        http.RequireSession(*lease, r, kSessionKind);
        nlohmann::json users = nlohmann::json::array();
        for (const auto& id : *it) {
            SqlResult u = lease->Query(
                "SELECT user_id, user_name, image_url FROM games_users WHERE user_id = $1",
                {id.get<std::string>()});
            // Unknown ids are passed over, so the answer can be shorter than the request. It keeps
            // the request's order, and an id sent twice is answered twice.
            if (u.empty()) continue;
            users.push_back(
                {{"userId", u[0].Text(0)}, {"userName", u[0].Text(1)}, {"imageUrl", u[0].Text(2)}});
        }
        return nlohmann::json{{"users", users}};
    });

    http.PostJson("/games/achievements/report", [this, &http](const ApiRequest& r) {
        std::string id = r.Text("achievementId", kIdMax);
        auto it = r.body.find("percent");
        // 0 and 100 are both allowed, and whole numbers pass as well as fractions. NaN is neither
        // below 0 nor above 100, so isfinite has to refuse it.
        if (it == r.body.end() || !it->is_number() || !std::isfinite(it->get<double>()) ||
            it->get<double>() < 0 || it->get<double>() > 100)
            throw ApiError(400, "\"percent\" must be a number from 0 to 100");
        double percent = it->get<double>();
        RequireKnown(achievements_, id, "achievement");
        int64_t now = http.Clock().NowMs();
        return http.Db().Transaction([&](SqlConnection& c) {
            std::string self = http.RequireSession(c, r, kSessionKind);
            RequireSelf(r, self);
            // Progress never goes back: a lower report keeps what was reached.
            c.Query(
                "INSERT INTO games_achievements (user_id, achievement_id, percent, updated_at)"
                " VALUES ($1, $2, $3, $4) ON CONFLICT (user_id, achievement_id) DO UPDATE SET"
                " percent = excluded.percent, updated_at = excluded.updated_at"
                " WHERE excluded.percent > games_achievements.percent",
                {self, id, percent, now});
            // Read back because the upsert may have kept the old value: a report of 40 after 75 is
            // answered with 75. The row exists by now in either case.
            double kept = c.Query(
                               "SELECT percent FROM games_achievements WHERE user_id = $1 AND"
                               " achievement_id = $2",
                               {self, id})[0]
                              .Real(0);
            // "unlocked" is not stored; it follows from the percent here and in the load below.
            return nlohmann::json{
                {"achievementId", id}, {"percent", kept}, {"unlocked", kept >= 100.0}};
        });
    });

    http.PostJson("/games/achievements/load", [this, &http](const ApiRequest& r) {
        auto lease = http.Db().Acquire();
        std::string self = http.RequireSession(*lease, r, kSessionKind);
        SqlResult rows = lease->Query(
            "SELECT achievement_id, percent FROM games_achievements WHERE user_id = $1", {self});
        nlohmann::json list = nlohmann::json::array();
        // The configured list drives the answer: an achievement without a row is listed with 0,
        // and a stored row whose id is no longer configured is not listed.
        for (const std::string& id : achievements_) {
            double percent = 0;
            for (const SqlRow& row : rows.rows)
                if (row.Text(0) == id) percent = row.Real(1);
            list.push_back(
                {{"achievementId", id}, {"percent", percent}, {"unlocked", percent >= 100.0}});
        }
        return nlohmann::json{{"achievements", list}};
    });

    // Rooms come later over these same sessions; until then a signed-in player is told so.
    http.PostJson(R"(/games/rooms/.*)", [&http](const ApiRequest& r) -> nlohmann::json {
        auto lease = http.Db().Acquire();
        // The session comes first, so that only a signed-in player gets the 501.
        http.RequireSession(*lease, r, kSessionKind);
        // The lambda has no return statement, so without its stated return type it would be
        // deduced as void.
        throw ApiError(501, kRoomsUnavailable);
    });
}

}  // namespace server
