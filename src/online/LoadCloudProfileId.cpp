/*
 * Start copies the stored id into shownId before it looks for a label, so the state output carries
 * the id even with no label bound.
 */
#include "online/LoadCloudProfileId.h"

#include <nlohmann/json.hpp>

#include "host/host.h"
#include "host/prefs.h"
#include "host/screen.h"
#include "online/CloudProfileSingleton.h"

void LoadCloudProfileId::Start() {
    shownId = GetHost().prefs->GetString(CloudProfileSingleton::kPlayerIdKey, "");
    if (idText) idText->SetText(shownId);
}

void LoadCloudProfileId::WriteState(nlohmann::json& out) const { out["idText"] = shownId; }
