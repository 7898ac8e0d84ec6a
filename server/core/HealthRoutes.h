#pragma once
// GET /health: 200 with {"status": "ok", "engine": ...} while the database answers, 503
// otherwise; for load balancers and the scripts that wait for a started server.

#include "core/ServiceModule.h"

namespace server {

class HealthRoutes : public ServiceModule {
 public:
    const char* Name() const override { return "health"; }
    void CreateTables(SqlConnection&) override {}
    void Register(HttpService& http) override;
};

}  // namespace server
