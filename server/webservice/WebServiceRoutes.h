#pragma once
// The game's own web service, on the paths the game's client posts to: question reports and
// suggested questions (URL-encoded forms, stored for the moderators), the feedback read for
// the admin, the rating upload (only with the games-service session of the player it names)
// and the two rating reads, and the privacy policy page.
//
// Tables: webservice_reports, webservice_suggestions, webservice_ratings.

#include "core/ServiceModule.h"

namespace server {

class WebServiceRoutes : public ServiceModule {
 public:
    const char* Name() const override { return "webservice"; }
    void CreateTables(SqlConnection& db) override;
    void Register(HttpService& http) override;

    // How long a resolved report or suggestion, and a rating row nobody has uploaded to, are
    // kept before they are deleted (the privacy policy states these).
    static constexpr int kResolvedKeepDays = 90;
    static constexpr int kIdleRatingKeepDays = 730;
};

}  // namespace server
