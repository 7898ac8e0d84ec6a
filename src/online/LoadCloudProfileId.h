#pragma once
// Shows the backend's player id ("norvelid") on a label when it starts, so a player can
// quote it; empty before the first login.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "host/component.h"

namespace host {
class Label;
}

class LoadCloudProfileId : public host::Component {
 public:
    host::Label* idText = nullptr;
    std::string shownId;

    void Start() override;
    void WriteState(nlohmann::json& out) const override;
};
