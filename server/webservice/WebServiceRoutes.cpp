/*
 * Sets up three tables and the handlers that fill and read them, plus the policy page. A posted
 * form goes through FormReader first, so a bad field ends the request with a 400 before the
 * database is touched. The writing handlers then delete expired rows and store the new one in a
 * single transaction, while the reading handlers lease a connection and turn rows into JSON.
 * Reports and suggestions are stored without any link to a player; a rating is tied to the player
 * of the session. Times are Unix milliseconds from the service's clock.
 */
#include "webservice/WebServiceRoutes.h"

#include <ctime>
#include <limits>
#include <string>

#include "core/Secrets.h"
#include "webservice/FormReader.h"
#include "webservice/PrivacyPolicyPage.h"

namespace server {
namespace {

// The LL keeps the retention sums in 64 bits: 90 days are 7,776,000,000 ms, more than a 32-bit
// integer holds.
constexpr int64_t kDayMs = 24LL * 3600 * 1000;
// The full range of a BIGINT column, used for experience as well as money. A larger number already
// fails to parse in FormReader::Integer.
constexpr int64_t kMaxMoney = std::numeric_limits<int64_t>::max();
// With kMaxStart, bounds the work of one score list read, because the database has to step over
// the skipped rows before it returns any.
constexpr int64_t kMaxLimit = 100;
constexpr int64_t kMaxStart = 100000;

// Text that is not valid UTF-8 would make dump throw in its default mode; with the replace handler
// the bad bytes become U+FFFD and the answer is still sent. The indent of -1 gives compact output
// on one line.
void SendJson(httplib::Response& res, const nlohmann::json& body) {
    res.status = 200;
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

// The client sends a fixed "version" text; it is kept as sent, within bounds.
constexpr size_t kVersionBytes = 32;
// The limits count bytes after trimming, not characters: 2000 bytes hold 2000 Latin letters but
// only 1000 Cyrillic ones.
constexpr size_t kCommentBytes = 2000;
constexpr size_t kQuestionBytes = 500;
constexpr size_t kAnswerBytes = 200;
constexpr size_t kPlayerIdBytes = 128;
constexpr size_t kNicknameBytes = 64;

// Day precision is enough for a rating board and says less about when someone plays.
std::string UtcDate(int64_t ms) {
    // The division drops the milliseconds: 86,400,000 ms become 86,400 seconds, which is
    // 1970-01-02.
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// The earliest update time a score list read takes, from its "timestamp" field.
int64_t ScoresSince(const std::string& timestamp, int64_t nowMs) {
    // Zero lets through each row stamped since 1970, which here means the whole board.
    if (timestamp.empty() || timestamp == "all") return 0;
    // These are rolling windows that end now, not calendar periods: "day" is the last 24 hours and
    // "month" is always 30 days.
    if (timestamp == "day") return nowMs - kDayMs;
    if (timestamp == "week") return nowMs - 7 * kDayMs;
    if (timestamp == "month") return nowMs - 30 * kDayMs;
    // At most 12 digits keep both stoll and the step to milliseconds within 64 bits: 999999999999
    // becomes 999,999,999,999,000. Allowing digits only also rules out a sign.
    if (timestamp.size() <= 12 && timestamp.find_first_not_of("0123456789") == std::string::npos)
        return std::stoll(timestamp) * 1000;
    throw ApiError(400, "\"timestamp\" must be all, day, week, month or a time in Unix seconds");
}

// Statements are chosen by the checked type, never built from it.
const char* ScoresQuery(const std::string& type) {
    // The three statements share their column order and the meaning of $1 (earliest update), $2
    // (limit) and $3 (offset), and get_scores.php relies on both. Equal scores are ordered by the
    // earlier upload and then by public_id, so that rows that tie keep a fixed order from one page
    // to the next.
    if (type == "wonMoney")
        return "SELECT nickname, won_money, level FROM webservice_ratings WHERE updated_at >= $1"
               " ORDER BY won_money DESC, updated_at ASC, public_id ASC LIMIT $2 OFFSET $3";
    // Many players can share a level, so experience decides between them before the upload time
    // does.
    if (type == "level")
        return "SELECT nickname, won_money, level FROM webservice_ratings WHERE updated_at >= $1"
               " ORDER BY level DESC, xp DESC, updated_at ASC, public_id ASC LIMIT $2 OFFSET $3";
    if (type == "xp")
        return "SELECT nickname, won_money, level FROM webservice_ratings WHERE updated_at >= $1"
               " ORDER BY xp DESC, updated_at ASC, public_id ASC LIMIT $2 OFFSET $3";
    throw ApiError(400, "\"type\" must be wonMoney, level or xp");
}

}  // namespace

// Can run against a database that already has the tables, but IF NOT EXISTS then leaves them as
// they are, so a column added here does not reach an existing table. In reports and suggestions
// resolved_at stays null while the row is open, and a null difficulty means none was given.
void WebServiceRoutes::CreateTables(SqlConnection& db) {
    db.Script(
        "CREATE TABLE IF NOT EXISTS webservice_reports ("
        " id TEXT PRIMARY KEY,"
        " edition TEXT NOT NULL,"
        " question_id BIGINT NOT NULL,"
        " comment TEXT NOT NULL,"
        " version TEXT NOT NULL,"
        " created_at BIGINT NOT NULL,"
        " status TEXT NOT NULL,"
        " resolved_at BIGINT);"
        "CREATE INDEX IF NOT EXISTS webservice_reports_question"
        " ON webservice_reports (status, edition, question_id);"
        "CREATE TABLE IF NOT EXISTS webservice_suggestions ("
        " id TEXT PRIMARY KEY,"
        " edition TEXT NOT NULL,"
        " question TEXT NOT NULL,"
        " right_answer TEXT NOT NULL,"
        " wrong_answer1 TEXT NOT NULL,"
        " wrong_answer2 TEXT NOT NULL,"
        " wrong_answer3 TEXT NOT NULL,"
        " difficulty BIGINT,"
        " fingerprint TEXT NOT NULL,"
        " created_at BIGINT NOT NULL,"
        " status TEXT NOT NULL,"
        " resolved_at BIGINT);"
        "CREATE INDEX IF NOT EXISTS webservice_suggestions_same"
        " ON webservice_suggestions (status, edition, fingerprint);"
        "CREATE TABLE IF NOT EXISTS webservice_ratings ("
        " player_id TEXT PRIMARY KEY,"
        " public_id TEXT NOT NULL,"
        " nickname TEXT NOT NULL,"
        " xp BIGINT NOT NULL,"
        " won_money BIGINT NOT NULL,"
        " money BIGINT NOT NULL,"
        " level BIGINT NOT NULL,"
        " updated_at BIGINT NOT NULL);"
        "CREATE INDEX IF NOT EXISTS webservice_ratings_won ON webservice_ratings (won_money);"
        "CREATE INDEX IF NOT EXISTS webservice_ratings_level ON webservice_ratings (level, xp);");
}

// The handlers keep a reference to http and use it on each request, so it must outlive them. They
// share no other state.
void WebServiceRoutes::Register(HttpService& http) {
    http.Post("/call-back/soso.php", [&http](const ApiRequest& req, httplib::Response& res) {
        FormReader form(req);
        std::string version = form.Text("version", kVersionBytes);
        // The one field here read as multi-line: a player may type line breaks in a comment, but
        // may not leave it empty.
        std::string comment = form.Text("comment", kCommentBytes, false, true);
        int64_t questionId = form.Integer("questionId", std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<int32_t>::max());
        std::string edition = form.Edition("language");
        std::string id = Secrets::RandomHex(16);
        int64_t now = http.Clock().NowMs();
        // The cleanup and the insert share one transaction, so they take effect together or not at
        // all.
        http.Db().Transaction([&](SqlConnection& c) {
            // Each new report also clears out old ones. At 90 days, a row goes once it was
            // resolved more than 7,776,000,000 ms before now; open rows are kept whatever their
            // age.
            c.Query("DELETE FROM webservice_reports WHERE status <> 'open' AND resolved_at < $1",
                    {now - kResolvedKeepDays * kDayMs});
            c.Query(
                "INSERT INTO webservice_reports (id, edition, question_id, comment, version,"
                " created_at, status) VALUES ($1, $2, $3, $4, $5, $6, 'open')",
                {id, edition, questionId, comment, version, now});
        });
        SendJson(res, {{"stored", true}});
    });

    http.Post(
        "/call-back/userquestions.php", [&http](const ApiRequest& req, httplib::Response& res) {
            FormReader form(req);
            std::string edition = form.Edition("language");
            // The question and answers are read as single-line text, so they cannot hold a line
            // break. The fingerprint below depends on that: it joins the fields with line breaks,
            // and two different sets of texts cannot then join to the same string.
            std::string question = form.Text("question", kQuestionBytes);
            std::string right = form.Text("rightAnswer", kAnswerBytes);
            std::string wrong1 = form.Text("wrongAnswer1", kAnswerBytes);
            std::string wrong2 = form.Text("wrongAnswer2", kAnswerBytes);
            std::string wrong3 = form.Text("wrongAnswer3", kAnswerBytes);
            // A player cannot judge difficulty, so the client sends it empty; a tool
            // may still give one of the ladder's 15 rungs.
            SqlValue difficulty = nullptr;
            // The field must be present even when it is empty. Text tells whether anything was
            // given, with blanks alone counting as nothing, and Integer then reads the field again
            // to check the number. Two bytes are enough for 15.
            if (!form.Text("difficulty", 2, true).empty())
                difficulty = form.Integer("difficulty", 1, 15);
            // Identical suggestions (the same texts in the same edition) are counted
            // together for the moderators.
            std::string fingerprint = Secrets::Hash(edition + '\n' + question + '\n' + right +
                                                    '\n' + wrong1 + '\n' + wrong2 + '\n' + wrong3);
            std::string id = Secrets::RandomHex(16);
            int64_t now = http.Clock().NowMs();
            // Same pattern as for reports: expired decisions are cleared in the transaction that
            // stores the new suggestion.
            http.Db().Transaction([&](SqlConnection& c) {
                c.Query(
                    "DELETE FROM webservice_suggestions WHERE status <> 'open'"
                    " AND resolved_at < $1",
                    {now - kResolvedKeepDays * kDayMs});
                c.Query(
                    "INSERT INTO webservice_suggestions (id, edition, question,"
                    " right_answer, wrong_answer1, wrong_answer2, wrong_answer3,"
                    " difficulty, fingerprint, created_at, status)"
                    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, 'open')",
                    {id, edition, question, right, wrong1, wrong2, wrong3, difficulty, fingerprint,
                     now});
            });
            SendJson(res, {{"stored", true}});
        });

    http.GetJson("/call-back/admin.php", [&http](const ApiRequest& req) {
        // Comes before the lease, so the check is done before this handler takes a connection or
        // reads any feedback.
        http.RequireAdmin(req);
        auto lease = http.Db().Acquire();
        nlohmann::json reports = nlohmann::json::array();
        // Takes the newest 1000 reports, open or not, with the id settling the order of equal
        // times. Columns are read by position, so the select list and the indexes below must
        // change together.
        for (const auto& r : lease
                                 ->Query("SELECT id, edition, question_id, comment, version,"
                                         " created_at, status FROM webservice_reports"
                                         " ORDER BY created_at DESC, id LIMIT 1000")
                                 .rows)
            reports.push_back({{"id", r.Text(0)},
                               {"language", r.Text(1)},
                               {"questionId", r.Int(2)},
                               {"comment", r.Text(3)},
                               {"version", r.Text(4)},
                               {"createdAt", r.Int(5)},
                               {"status", r.Text(6)}});
        nlohmann::json suggestions = nlohmann::json::array();
        // Column 7, the difficulty, may be null and is then sent as a JSON null; reading it as a
        // number would hide the difference between none and a value.
        for (const auto& r :
             lease
                 ->Query("SELECT id, edition, question, right_answer, wrong_answer1,"
                         " wrong_answer2, wrong_answer3, difficulty, created_at,"
                         " status FROM webservice_suggestions"
                         " ORDER BY created_at DESC, id LIMIT 1000")
                 .rows)
            suggestions.push_back(
                {{"id", r.Text(0)},
                 {"language", r.Text(1)},
                 {"question", r.Text(2)},
                 {"rightAnswer", r.Text(3)},
                 {"wrongAnswer1", r.Text(4)},
                 {"wrongAnswer2", r.Text(5)},
                 {"wrongAnswer3", r.Text(6)},
                 {"difficulty", r.IsNull(7) ? nlohmann::json() : nlohmann::json(r.Int(7))},
                 {"createdAt", r.Int(8)},
                 {"status", r.Text(9)}});
        return nlohmann::json{{"reports", reports}, {"suggestions", suggestions}};
    });

    http.Post(
        "/rating/set_player_rating.php", [&http](const ApiRequest& req, httplib::Response& res) {
            FormReader form(req);
            std::string playerId = form.Text("playerId", kPlayerIdBytes);
            // An empty nickname is accepted, but the field itself still has to be sent.
            std::string nickname = form.Text("nickname", kNicknameBytes, true);
            int64_t xp = form.Integer("xp", 0, kMaxMoney);
            int64_t wonMoney = form.Integer("wonMoney", 0, kMaxMoney);
            int64_t money = form.Integer("money", 0, kMaxMoney);
            int64_t level = form.Integer("level", 1, 1000000);
            int64_t now = http.Clock().NowMs();
            // The session is checked on the transaction's own connection and before the first
            // write, so a refused upload changes no rating.
            http.Db().Transaction([&](SqlConnection& c) {
                // Only the player the games service signed in may set that player's row.
                std::string subject = http.RequireSession(c, req, "games");
                if (!Secrets::Same(subject, playerId))
                    throw ApiError(403, "the session belongs to another player");
                // Runs before the upsert, so a player who returns after more than 730 days loses
                // the old row first and is stored as new, with a new public id.
                c.Query("DELETE FROM webservice_ratings WHERE updated_at < $1",
                        {now - kIdleRatingKeepDays * kDayMs});
                // On a conflict public_id is left out of the update: the row keeps the id it was
                // first given, and the random one made for this call is dropped. The other values
                // are overwritten as sent, even when they are lower than before.
                c.Query(
                    "INSERT INTO webservice_ratings (player_id, public_id, nickname, xp,"
                    " won_money, money, level, updated_at)"
                    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8)"
                    " ON CONFLICT (player_id) DO UPDATE SET nickname = excluded.nickname,"
                    " xp = excluded.xp, won_money = excluded.won_money,"
                    " money = excluded.money, level = excluded.level,"
                    " updated_at = excluded.updated_at",
                    {playerId, Secrets::RandomHex(8), nickname, xp, wonMoney, money, level, now});
            });
            SendJson(res, {{"stored", true}});
        });

    // player_id is the primary key, so the list holds one row or none. An unknown player gets an
    // empty list with status 200, not an error.
    http.Post("/rating/get_data.php", [&http](const ApiRequest& req, httplib::Response& res) {
        FormReader form(req);
        std::string playerId = form.Text("playerId", kPlayerIdBytes);
        auto lease = http.Db().Acquire();
        // The wallet ("money") is the player's own business: a rating board shows what was
        // won and reached, not what is left to spend.
        SqlResult r = lease->Query(
            "SELECT public_id, player_id, nickname, xp, won_money, level, updated_at"
            " FROM webservice_ratings WHERE player_id = $1",
            {playerId});
        nlohmann::json rows = nlohmann::json::array();
        // The numbers are read with Text and so go out as JSON strings, unlike in the admin read,
        // which sends real numbers.
        for (const auto& row : r.rows)
            rows.push_back({{"id", row.Text(0)},
                            {"playerId", row.Text(1)},
                            {"nickname", row.Text(2)},
                            {"xp", row.Text(3)},
                            {"wonMoney", row.Text(4)},
                            {"level", row.Text(5)},
                            {"dateUpdated", UtcDate(row.Int(6))}});
        SendJson(res, {{"getData", rows}});
    });

    http.Post("/rating/get_scores.php", [&http](const ApiRequest& req, httplib::Response& res) {
        FormReader form(req);
        std::string type = form.Text("type", 16);
        // Picks the statement first, so an unknown type is refused before the other fields are
        // read.
        const char* query = ScoresQuery(type);
        int64_t since = ScoresSince(form.Text("timestamp", 16, true), http.Clock().NowMs());
        int64_t start = form.Integer("start", 0, kMaxStart);
        int64_t limit = form.Integer("limit", 1, kMaxLimit);
        auto lease = http.Db().Acquire();
        nlohmann::json scores = nlohmann::json::array();
        // The values follow the statement's order, limit before offset, although start is read
        // from the form first. A start of 20 with a limit of 10 returns the 21st to 30th places.
        for (const auto& row : lease->Query(query, {since, limit, start}).rows)
            scores.push_back(
                {{"nickname", row.Text(0)}, {"wonMoney", row.Text(1)}, {"level", row.Text(2)}});
        SendJson(res, {{"getScores", scores}});
    });

    // The policy blocks all loading by default and then allows inline styles, because the page
    // carries its CSS in a style element. A script, image or outside font added to the page would
    // not load until this header allows it. frame-ancestors has to be named, since default-src
    // does not cover it.
    http.Get("/privacy_policy.html", [&http](const ApiRequest&, httplib::Response& res) {
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'");
        res.set_header("X-Content-Type-Options", "nosniff");
        // The page is built on each request, so it shows whatever contact the settings return at
        // that moment.
        res.set_content(PrivacyPolicyPage::Html(http.Settings().GetString("privacy.contact")),
                        "text/html; charset=utf-8");
    });
}

}  // namespace server
