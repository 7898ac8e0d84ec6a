/*
 * Turns the health of the plain and the secure preference stores into one line of text for the
 * player, and keeps retrying the save while changes wait. Each Update runs Refresh, which takes
 * the more severe health, words it through TextFor and touches the label only when the wording
 * differs from shown_. Refresh also starts the RetryFlushes coroutine, which calls Refresh back
 * after each attempt; retrying_ keeps it to one loop at a time.
 */
#include "menu/StoreNotice.h"

#include <nlohmann/json.hpp>

#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/screen.h"
#include "host/secure_prefs.h"
#include "localisation/Localisation.h"

namespace {

constexpr const char* kTag = "StoreNotice";

// Unreadable values come first (a bank shown as 0 that is not), then changes that are not
// saved, then a damaged file already dealt with.
int Severity(const host::StoreHealth& health) {
    if (health.Fine()) return 0;
    if (!health.readable) return 3;
    if (!health.saving) return 2;
    return 1;
}

// Gives a dictionary key, not a text. Null tells TextFor to leave out the ": reason" part.
const char* ReasonKey(const host::StoreHealth& health) {
    if (!health.readable)
        return health.problem == host::StoreProblem::OtherKey ? "storeOtherKey" : "storeUnreadable";
    switch (health.problem) {
        case host::StoreProblem::DiskFull:
            return "storeDiskFull";
        case host::StoreProblem::ReadOnly:
            return "storeReadOnly";
        case host::StoreProblem::Locked:
            return "storeLocked";
        case host::StoreProblem::CannotOpen:
            return "storeCannotOpen";
        case host::StoreProblem::OtherKey:
            return "storeOtherKey";
        default:
            return nullptr;  // a write that failed for no reason a player can act on
    }
}

// Fixed names for the log and the state dump, so they stay the same in every edition.
const char* ProblemName(host::StoreProblem problem) {
    switch (problem) {
        case host::StoreProblem::None:
            return "none";
        case host::StoreProblem::DiskFull:
            return "diskFull";
        case host::StoreProblem::ReadOnly:
            return "readOnly";
        case host::StoreProblem::Locked:
            return "locked";
        case host::StoreProblem::CannotOpen:
            return "cannotOpen";
        case host::StoreProblem::WriteFailed:
            return "writeFailed";
        case host::StoreProblem::OtherKey:
            return "otherKey";
        case host::StoreProblem::MovedAside:
            return "movedAside";
    }
    return "unknown";
}

}  // namespace

void StoreNotice::Bind(host::Binder& bind) {
    storeNotice = bind.Bind<host::Element>("storeNotice");
    storeNoticeText = bind.Bind<host::Label>("storeNoticeText");
}

void StoreNotice::RegisterActions(host::Engine& engine) {
    engine.RegisterAction("StoreNotice.Dismiss",
                          [this](const std::vector<std::string>&) { Dismiss(); });
}

void StoreNotice::Dismiss() {
    dismissed_ = shown_;
    if (storeNotice) storeNotice->SetActive(false);
}

void StoreNotice::Start() {
    Localisation::LangChange.Subscribe(this, [this] {
        // Forgetting the shown text gets Refresh past its equality check, so the label also takes
        // the new edition's font.
        shown_.clear();
        Refresh();
    });
    Refresh();
}

void StoreNotice::Update() { Refresh(); }

// The subscribed callback holds this, so it must not outlive the component.
void StoreNotice::OnDestroy() { Localisation::LangChange.Unsubscribe(this); }

host::StoreHealth StoreNotice::Worst() const {
    host::StoreHealth plain = GetHost().prefs->Health();
    host::StoreHealth secure = GetHost().securePrefs->Health();
    // A tie keeps the plain store: with severities 1 and 2 the secure one is reported, with 2 and
    // 2 the plain one.
    return Severity(secure) > Severity(plain) ? secure : plain;
}

std::string StoreNotice::Text() const { return TextFor(Worst()); }

std::string StoreNotice::TextFor(const host::StoreHealth& health) {
    if (health.Fine()) return {};
    const Localisation* texts = Localisation::_instance;
    auto text = [texts](const char* key) {
        return texts ? texts->GetLocalisedValue(key) : std::string();
    };
    if (health.readable && health.saving) return text("storeMovedAside") + ".";
    // A full disk gives the "storeNotSaved" text, ": ", the "storeDiskFull" text and a full stop;
    // WriteFailed has no key, so only the first text and the stop remain.
    const char* reason = ReasonKey(health);
    return text("storeNotSaved") + (reason ? ": " + text(reason) : std::string()) + ".";
}

// Asks both stores directly instead of using Worst, because an unreadable store would outrank and
// hide another one whose changes still wait.
bool StoreNotice::ChangesWait() const {
    auto waiting = [](const host::StoreHealth& health) {
        return health.readable && !health.saving;
    };
    return waiting(GetHost().prefs->Health()) || waiting(GetHost().securePrefs->Health());
}

void StoreNotice::Refresh() {
    const host::StoreHealth health = Worst();
    if (!retrying_ && !health.Fine() && ChangesWait()) {
        retrying_ = true;
        StartCoroutine(RetryFlushes());
    }
    std::string text = TextFor(health);
    // Leaving here while nothing changed keeps the log to one line per change instead of one per
    // frame.
    if (text == shown_) return;
    if (!text.empty())
        host::Log::Warning(kTag, "shown: " + text + " (" + ProblemName(health.problem) + ": " +
                                     health.detail + ")");
    else if (!shown_.empty())
        host::Log::Info(kTag, "progress is saved again; the notice is gone");
    shown_ = text;
    if (storeNoticeText) {
        storeNoticeText->SetText(text);
        if (const Localisation* texts = Localisation::_instance)
            storeNoticeText->font = texts->GetLabelFont();
    }
    // A notice put away stays away until it has something new to say.
    if (storeNotice) storeNotice->SetActive(!text.empty() && text != dismissed_);
}

host::Routine StoreNotice::RetryFlushes() {
    // Real time: a paused game still gets its progress onto the disk once it can.
    while (true) {
        co_await host::WaitRealtime{kRetrySeconds};
        // Another save may have got through during the wait, so this is checked before trying
        // again.
        if (!ChangesWait()) break;
        ++retries_;
        GetHost().prefs->Save();
        GetHost().securePrefs->Save();
        Refresh();
    }
    // Cleared before the last Refresh, so that a failure appearing by then can start a new loop.
    retrying_ = false;
    Refresh();
}

void StoreNotice::WriteState(nlohmann::json& out) const {
    const host::StoreHealth health = Worst();
    out["problem"] = ProblemName(health.problem);
    out["readable"] = health.readable;
    out["saving"] = health.saving;
    out["detail"] = health.detail;
    out["text"] = shown_;
    out["shown"] = storeNotice && storeNotice->Active();
    out["retries"] = retries_;
    // Before any dismissal both strings can be empty and equal, which must not count as dismissed.
    out["dismissed"] = !dismissed_.empty() && dismissed_ == shown_;
}
