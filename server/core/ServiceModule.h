#pragma once
// One group of the server's endpoints with the tables it owns. The server creates every
// module's tables at start (IF NOT EXISTS, so a restart or a second instance keeps the data),
// then lets each register its routes.

#include "core/HttpService.h"
#include "storage/Database.h"

namespace server {

class ServiceModule {
 public:
    virtual ~ServiceModule() = default;
    virtual const char* Name() const = 0;
    virtual void CreateTables(SqlConnection& db) = 0;
    virtual void Register(HttpService& http) = 0;
};

}  // namespace server
