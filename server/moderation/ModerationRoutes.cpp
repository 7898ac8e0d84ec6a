/*
 * Serves the moderation page with its style and script, and the JSON endpoints that list and
 * resolve player reports and suggestions. A list request passes the admin check, has its two
 * filters checked, reads rows oldest first and folds them into groups in memory, most frequent
 * group first. A mark request resolves the open rows of one group in a single UPDATE. No state is
 * kept here between requests: the status column of the two tables carries everything.
 */
#include "moderation/ModerationRoutes.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "moderation/ModerationPage.h"
#include "webservice/Editions.h"

namespace server {
namespace {

// The most rows one list reads; a backlog past it shows its oldest part first.
constexpr int64_t kListRows = 5000;

// The policy allows scripts, styles and requests from this server only and no inline code, which
// is why style and script have routes of their own. base-uri, form-action and frame-ancestors are
// spelled out because default-src does not cover them. nosniff makes browsers hold to the declared
// content type, so each route must set the right one.
void Headers(httplib::Response& res) {
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self';"
                   " img-src 'self' data:; base-uri 'none'; form-action 'none';"
                   " frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
}

// The edition filter of a list: empty for every edition.
std::string EditionFilter(const ApiRequest& req) {
    std::string edition = req.Field("edition");
    // Refusing an unknown code keeps a mistyped filter from looking like an edition without any
    // reports.
    if (!edition.empty() && !Editions::Known(edition))
        throw ApiError(400, "\"edition\" is not an edition code");
    return edition;
}

std::string StatusFilter(const ApiRequest& req) {
    // A request without the field gets the open items. "all" is accepted here but never reaches
    // the SQL, since Where leaves the status condition out for it.
    std::string status = req.HasField("status") ? req.Field("status") : "open";
    if (status != "open" && status != "fixed" && status != "rejected" && status != "all")
        throw ApiError(400, "\"status\" must be open, fixed, rejected or all");
    return status;
}

std::string Resolution(const ApiRequest& req) {
    // Stricter than StatusFilter: "open" is refused, so a mark can resolve a group but not reopen
    // it.
    std::string status = req.Text("status", 16);
    if (status != "fixed" && status != "rejected")
        throw ApiError(400, "\"status\" must be fixed or rejected");
    return status;
}

// Open items per edition, for the filter's counts.
nlohmann::json OpenByEdition(SqlConnection& c, const char* table) {
    nlohmann::json counts = nlohmann::json::object();
    // Each known edition starts at 0 because GROUP BY returns no row for an edition without open
    // items.
    for (auto code : Editions::kCodes) counts[std::string(code)] = 0;
    // The table name is joined into the SQL as it stands, as a placeholder cannot name a table.
    // Callers must pass a fixed name, never text from a request.
    std::string sql = std::string("SELECT edition, COUNT(*) FROM ") + table +
                      " WHERE status = 'open' GROUP BY edition";
    for (const auto& r : c.Query(sql).rows) counts[r.Text(0)] = r.Int(1);
    return counts;
}

// The WHERE clause of a list by its two filters, with their values appended to `params`.
std::string Where(const std::string& edition, const std::string& status, SqlParams& params) {
    // The always true first condition lets each filter add itself with AND, whether or not the
    // other is present.
    std::string where = " WHERE 1 = 1";
    if (!edition.empty()) {
        // The value is appended first, so the new size is its placeholder number. With both
        // filters the edition is $1 and the status $2; with the status alone, that is $1.
        params.emplace_back(edition);
        where += " AND edition = $" + std::to_string(params.size());
    }
    if (status != "all") {
        params.emplace_back(status);
        where += " AND status = $" + std::to_string(params.size());
    }
    return where;
}

nlohmann::json ReportGroups(SqlConnection& c, const std::string& edition,
                            const std::string& status) {
    // Where fills params while the SQL text is being built, so the text must be complete before
    // the query runs.
    SqlParams params;
    std::string sql =
        "SELECT edition, question_id, status, comment, version, created_at FROM "
        "webservice_reports" +
        Where(edition, status, params) + " ORDER BY created_at ASC, id ASC LIMIT " +
        std::to_string(kListRows);
    using Key = std::tuple<std::string, int64_t, std::string>;
    std::map<Key, nlohmann::json> groups;
    // The map sorts by key and loses the order of the rows, so this list keeps the keys as first
    // seen, the oldest group first.
    std::vector<Key> order;
    for (const auto& r : c.Query(sql, params).rows) {
        Key key{r.Text(0), r.Int(1), r.Text(2)};
        // try_emplace adds an empty value only for a new key; otherwise it returns the existing
        // group, which then just grows.
        auto [it, added] = groups.try_emplace(key);
        if (added) {
            order.push_back(key);
            it->second = {{"edition", r.Text(0)}, {"questionId", r.Int(1)},
                          {"status", r.Text(2)},  {"count", 0},
                          {"firstAt", r.Int(5)},  {"comments", nlohmann::json::array()}};
        }
        nlohmann::json& g = it->second;
        g["count"] = g["count"].get<int64_t>() + 1;
        // Rows arrive oldest first, so the last write wins. Rows at 10, 20 and 30 give firstAt 10,
        // lastAt 30 and count 3. The count covers only the rows read within the limit.
        g["lastAt"] = r.Int(5);
        g["comments"].push_back(
            {{"comment", r.Text(3)}, {"version", r.Text(4)}, {"createdAt", r.Int(5)}});
    }
    nlohmann::json out = nlohmann::json::array();
    // The most reported questions first; among equals, the longest waiting.
    std::stable_sort(order.begin(), order.end(), [&](const Key& a, const Key& b) {
        // Only the count is compared; the stable sort leaves equal groups in first-seen order.
        // Groups A, B and C with counts 1, 3 and 1 come out as B, A, C.
        return groups[a]["count"].get<int64_t>() > groups[b]["count"].get<int64_t>();
    });
    // Moving empties the groups, so this must come after the sort, whose comparison reads their
    // counts.
    for (const auto& key : order) out.push_back(std::move(groups[key]));
    return out;
}

nlohmann::json SuggestionGroups(SqlConnection& c, const std::string& edition,
                                const std::string& status) {
    SqlParams params;
    std::string sql =
        "SELECT fingerprint, edition, status, question, right_answer, wrong_answer1,"
        " wrong_answer2, wrong_answer3, created_at FROM webservice_suggestions" +
        Where(edition, status, params) + " ORDER BY created_at ASC, id ASC LIMIT " +
        std::to_string(kListRows);
    using Key = std::pair<std::string, std::string>;
    std::map<Key, nlohmann::json> groups;
    std::vector<Key> order;
    for (const auto& r : c.Query(sql, params).rows) {
        // The status is part of the key, so with the filter "all" the open and the resolved copies
        // of one text form separate groups.
        Key key{r.Text(0), r.Text(2)};
        auto [it, added] = groups.try_emplace(key);
        if (added) {
            order.push_back(key);
            // The edition and the texts shown are those of the oldest row in the group; later rows
            // change only count and lastAt.
            it->second = {{"fingerprint", r.Text(0)},
                          {"edition", r.Text(1)},
                          {"status", r.Text(2)},
                          {"question", r.Text(3)},
                          {"rightAnswer", r.Text(4)},
                          {"wrongAnswers", {r.Text(5), r.Text(6), r.Text(7)}},
                          {"count", 0},
                          {"firstAt", r.Int(8)}};
        }
        nlohmann::json& g = it->second;
        g["count"] = g["count"].get<int64_t>() + 1;
        g["lastAt"] = r.Int(8);
    }
    std::stable_sort(order.begin(), order.end(), [&](const Key& a, const Key& b) {
        return groups[a]["count"].get<int64_t>() > groups[b]["count"].get<int64_t>();
    });
    nlohmann::json out = nlohmann::json::array();
    for (const auto& key : order) out.push_back(std::move(groups[key]));
    return out;
}

}  // namespace

void ModerationRoutes::Register(HttpService& http) {
    http.Get("/admin/moderation", [](const ApiRequest&, httplib::Response& res) {
        Headers(res);
        res.set_content(std::string(ModerationPage::Html()), "text/html; charset=utf-8");
    });
    http.Get("/admin/moderation.css", [](const ApiRequest&, httplib::Response& res) {
        Headers(res);
        res.set_content(std::string(ModerationPage::Css()), "text/css; charset=utf-8");
    });
    http.Get("/admin/moderation.js", [](const ApiRequest&, httplib::Response& res) {
        Headers(res);
        res.set_content(std::string(ModerationPage::Script()), "text/javascript; charset=utf-8");
    });

    // The admin check comes before the filters and the database connection are touched. The
    // handlers hold http by reference, so it must outlive them.
    http.GetJson("/admin/api/reports", [&http](const ApiRequest& req) {
        http.RequireAdmin(req);
        std::string edition = EditionFilter(req);
        std::string status = StatusFilter(req);
        auto lease = http.Db().Acquire();
        // The counts per edition ignore both filters and the row limit, so they can exceed what
        // the groups add up to.
        return nlohmann::json{{"groups", ReportGroups(*lease, edition, status)},
                              {"openByEdition", OpenByEdition(*lease, "webservice_reports")}};
    });

    http.GetJson("/admin/api/suggestions", [&http](const ApiRequest& req) {
        http.RequireAdmin(req);
        std::string edition = EditionFilter(req);
        std::string status = StatusFilter(req);
        auto lease = http.Db().Acquire();
        return nlohmann::json{{"groups", SuggestionGroups(*lease, edition, status)},
                              {"openByEdition", OpenByEdition(*lease, "webservice_suggestions")}};
    });

    // Marks every open report of one question of one edition.
    http.PostJson("/admin/api/reports/mark", [&http](const ApiRequest& req) {
        http.RequireAdmin(req);
        std::string edition = req.Text("edition", 8);
        if (!Editions::Known(edition)) throw ApiError(400, "\"edition\" is not an edition code");
        int64_t questionId = req.Integer("questionId", std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max());
        std::string status = Resolution(req);
        // The status condition leaves resolved rows with their first resolution and time.
        // Repeating a mark therefore changes nothing and ends in the 404 below, unless new reports
        // came in meanwhile.
        int64_t changed = http.Db().Transaction([&](SqlConnection& c) {
            return c
                .Query(
                    "UPDATE webservice_reports SET status = $1, resolved_at = $2"
                    " WHERE edition = $3 AND question_id = $4 AND status = 'open'",
                    {status, http.Clock().NowMs(), edition, questionId})
                .changed;
        });
        if (changed == 0) throw ApiError(404, "no open reports of that question");
        return nlohmann::json{{"changed", changed}, {"status", status}};
    });

    // Marks every open copy of one suggestion (its identical texts).
    http.PostJson("/admin/api/suggestions/mark", [&http](const ApiRequest& req) {
        http.RequireAdmin(req);
        std::string fingerprint = req.Text("fingerprint", 64);
        std::string status = Resolution(req);
        // Matches by fingerprint alone, in whatever edition the open copies are.
        int64_t changed = http.Db().Transaction([&](SqlConnection& c) {
            return c
                .Query(
                    "UPDATE webservice_suggestions SET status = $1, resolved_at = $2"
                    " WHERE fingerprint = $3 AND status = 'open'",
                    {status, http.Clock().NowMs(), fingerprint})
                .changed;
        });
        if (changed == 0) throw ApiError(404, "no open suggestion with those texts");
        return nlohmann::json{{"changed", changed}, {"status", status}};
    });
}

}  // namespace server
