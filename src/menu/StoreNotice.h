#pragma once
// The notice above every screen while the player's progress is not safe: a store that could
// not be read (so the bank shown is not the player's), changes that do not reach the disk
// (full disk, read-only folder, another program's lock), or a damaged save that was kept
// aside. While changes wait, it tries the flush again every few seconds, and the notice goes
// once one gets through.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/routines.h"
#include "host/store_health.h"

namespace host {
class Binder;
class Element;
class Engine;
class Label;
}  // namespace host

class StoreNotice : public host::Component {
 public:
    static constexpr float kRetrySeconds = 5.0f;

    host::Element* storeNotice = nullptr;
    host::Label* storeNoticeText = nullptr;

    void Bind(host::Binder& bind);
    void RegisterActions(host::Engine& engine);
    // Puts the notice away (a tap on it) until what it says changes.
    void Dismiss();

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // What needs saying about the two stores, the more serious first; Fine() when nothing.
    host::StoreHealth Worst() const;
    // The notice's text in the edition's language; empty when there is nothing to say.
    std::string Text() const;
    static std::string TextFor(const host::StoreHealth& health);
    // Shows, changes or hides the notice to match the stores.
    void Refresh();

 private:
    // A store whose values were read has changes that did not reach the disk.
    bool ChangesWait() const;
    host::Routine RetryFlushes();

    std::string shown_;
    std::string dismissed_;
    bool retrying_ = false;
    int retries_ = 0;
};
