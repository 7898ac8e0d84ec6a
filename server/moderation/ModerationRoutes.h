#pragma once
// The moderators' side of the web service: the page GET /admin/moderation (with its style
// and script beside it) and the JSON endpoints under /admin/api/ that list reported questions
// grouped by edition and question id, suggested questions grouped by identical texts, and
// mark a group fixed or rejected. Every endpoint takes the admin token as a bearer token; the
// page itself holds no data and asks for the token.
//
// It owns no tables: it reads and resolves the web service's reports and suggestions.

#include "core/ServiceModule.h"

namespace server {

class ModerationRoutes : public ServiceModule {
 public:
    const char* Name() const override { return "moderation"; }
    void CreateTables(SqlConnection&) override {}
    void Register(HttpService& http) override;
};

}  // namespace server
