/*
 * Answers the health check by running a trivial query on an acquired connection, so a 200 means
 * the database has just answered and not merely that the process lives.
 */
#include "core/HealthRoutes.h"

namespace server {

void HealthRoutes::Register(HttpService& http) {
    http.Get("/health", [&http](const ApiRequest&, httplib::Response& res) {
        try {
            auto lease = http.Db().Acquire();
            lease->Query("SELECT 1");
        } catch (const std::exception& e) {
            // The cause goes to the error log only; the client gets a fixed text.
            http.Log().Event("error", "health check: the database does not answer",
                             {{"reason", e.what()}});
            SendError(res, 503, "the database does not answer");
            return;
        }
        res.set_content(nlohmann::json{{"status", "ok"}, {"engine", http.Db().Engine()}}.dump(),
                        "application/json; charset=utf-8");
    });
}

}  // namespace server
