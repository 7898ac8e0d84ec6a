/*
 * Keeps this device registered with a push service over HTTP, posts notifications through it, and
 * polls an inbox whose notifications go into a tray kept on disk. Init and ProvideUserConsent lead
 * through Activate to Register, whose answer brings the session that posts, inbox requests and
 * acknowledgements carry. Requests leave through Send and their callbacks run from Poll, so Poll
 * has to be called regularly for anything to complete. The registration state ties the parts
 * together: posting and inbox polling need it to be Registered, and a failed inbox request or a
 * 401 on a post drops it back to Unregistered.
 */
#include "platform/desktop/HttpPush.h"

#include <algorithm>
#include <filesystem>

#include "host/log.h"
#include "platform/desktop/ServiceAddress.h"

namespace desktop {

namespace {

constexpr const char* kTag = "Push";
// Longest piece of an answer's body, in bytes, quoted in an error when the body gives no "error"
// string.
constexpr size_t kQuotedBodyLimit = 200;

// Compact JSON. The replace handler turns invalid UTF-8 into U+FFFD; the default handler would
// throw on such text from the server or a caller.
std::string Dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A missing key, a value that is not a string and a document that is not an object all give an
// empty string, so callers have one case to test. This also covers the discarded value of a failed
// parse.
std::string Text(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Strings come back without quotes, anything else as its JSON text: "5" and 5 both give 5, and
// true gives true.
std::string AsText(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : Dump(value);
}

// Builds a failed result whose response is a JSON object in every case. A service answer that is
// an object is passed on; an empty or unparsable one is replaced, so the error "busy" gives
// {"errors":["busy"]}.
host::PushPostResult Refused(const std::string& error, const std::string& response = {}) {
    host::PushPostResult r;
    r.error = error;
    nlohmann::json parsed = nlohmann::json::parse(response, nullptr, false);
    r.response = parsed.is_object()
                     ? Dump(parsed)
                     : Dump(nlohmann::json{{"errors", nlohmann::json::array({error})}});
    return r;
}

// The text a notification shows: its "en" contents, else its first language.
std::string ShownText(const nlohmann::json& body) {
    // JSON objects iterate in key order here, not in the order sent, so without "en" a body with
    // "fr" and "de" shows "de".
    auto contents = body.find("contents");
    if (contents == body.end() || !contents->is_object() || contents->empty()) return {};
    if (auto en = contents->find("en"); en != contents->end()) return AsText(*en);
    return AsText(contents->begin().value());
}

}  // namespace

HttpPush::HttpPush(host::Http& http, Config config)
    : http_(http),
      base_(NormaliseServiceAddress(std::move(config.baseAddress), kTag, "push service")),
      pollSeconds_(config.pollSeconds),
      now_(std::move(config.now)),
      deviceFile_((std::filesystem::path(config.dataFolder) / kDeviceFileName).string(), kTag),
      trayFile_((std::filesystem::path(config.dataFolder) / kTrayFileName).string(), kTag) {
    // Both files are read before anything can be sent: Register needs the stored ids to come back
    // as the same device, and Received needs the old tray to recognise repeats.
    LoadDevice();
    LoadTray();
}

void HttpPush::LoadDevice() {
    nlohmann::json doc;
    // If nothing is loaded and the document stays null, find() yields end() and the registrations
    // keep their initial value.
    deviceFile_.Load(doc);
    if (auto it = doc.find("registrations"); it != doc.end() && it->is_object()) devices_ = *it;
}

// Returns whether the ids were written. Failing to restrict the permissions is only logged and
// still counts as saved.
bool HttpPush::SaveDevice() {
    if (!deviceFile_.Save({{"registrations", devices_}})) return false;
    // The push token lets whoever holds it read this device's notifications.
    std::error_code ec;
    std::filesystem::permissions(
        deviceFile_.Path(),
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, ec);
    if (ec) host::Log::Warning(kTag, "cannot make " + deviceFile_.Path() + " private");
    return true;
}

// Reads the layout that SaveTray writes, so the keys "id", "text" and "data" must be changed in
// both.
void HttpPush::LoadTray() {
    nlohmann::json doc;
    trayFile_.Load(doc);
    auto list = doc.find("notifications");
    if (list == doc.end() || !list->is_array()) return;
    for (const auto& item : *list) {
        host::TrayNotification n;
        n.notificationId = Text(item, "id");
        if (n.notificationId.empty()) {
            host::Log::Warning(kTag, "ignoring a kept notification without an id");
            continue;
        }
        n.body = Text(item, "text");
        if (auto data = item.find("data"); data != item.end() && data->is_object())
            for (auto& [k, v] : data->items()) n.additionalData[k] = AsText(v);
        tray_.push_back(std::move(n));
    }
}

// Writes the whole tray each time, so callers change tray_ first and then save.
bool HttpPush::SaveTray() {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& n : tray_) {
        nlohmann::json data = nlohmann::json::object();
        for (const auto& [k, v] : n.additionalData) data[k] = v;
        list.push_back({{"id", n.notificationId}, {"text", n.body}, {"data", std::move(data)}});
    }
    return trayFile_.Save({{"notifications", std::move(list)}});
}

// The gate for all push activity: Init must have run, and consent counts only while it is
// required.
bool HttpPush::Active() const { return initialized_ && (!requiresConsent_ || consent_); }

// Only sets the flag. Call it before Init when consent is needed, since Init registers at once if
// no consent is required at that moment.
void HttpPush::SetRequiresUserPrivacyConsent(bool required) { requiresConsent_ = required; }

// Consent given before Init is remembered and takes effect there. Withdrawing required consent
// keeps the registration, but posts are refused and the inbox is no longer polled.
void HttpPush::ProvideUserConsent(bool consent) {
    consent_ = consent;
    host::Log::Info(kTag, consent ? "user consent given" : "user consent withdrawn");
    Activate();
}

void HttpPush::Init(const std::string& appId) {
    initialized_ = true;
    appId_ = appId;
    if (appId.empty())
        host::Log::Warning(kTag, "initialised without a push application id: not registered");
    else if (base_.empty())
        host::Log::Info(kTag, "no push service address configured: not registered");
    // Runs even without an application id or address: Register then does nothing, and waiting id
    // requests are answered with empty ids instead of hanging.
    Activate();
}

void HttpPush::Activate() {
    if (!Active()) return;
    Register();
    // Ids asked for before the consent are answered now, unless a registration will answer.
    if (state_ != State::Registering && !waitingForIds_.empty())
        ready_.emplace_back([this] { AnswerIds(); });
}

void HttpPush::SetNotificationOpenedHandler(OpenedHandler handler) {
    openedHandler_ = std::move(handler);
}

// Sorts an answer into unreachable, refused, malformed or successful. The status is filled in only
// when the server answered, which lets callers tell a 401 from an outage.
HttpPush::Answer HttpPush::Read(const host::WebRequest& r) {
    Answer a;
    if (r.isNetworkError || r.aborted) {
        a.error =
            "push service unreachable: " + (r.error.empty() ? std::string("no answer") : r.error);
        return a;
    }
    a.status = r.responseCode;
    // Kept for refusals too, as PostNotification hands the service's own JSON back to its caller.
    a.text = r.text;
    nlohmann::json body = nlohmann::json::parse(r.text, nullptr, false);
    if (r.isHttpError || r.responseCode < 200 || r.responseCode >= 300) {
        // The reason is the first of these that is not empty: the "error" string, the start of the
        // body, the transport's error. HTTP 503 with {"error":"busy"} reads "push service refused
        // (HTTP 503): busy".
        std::string reason = Text(body, "error");
        if (reason.empty()) reason = r.text.substr(0, kQuotedBodyLimit);
        if (reason.empty()) reason = r.error.empty() ? "no reason given" : r.error;
        a.error = "push service refused (HTTP " + std::to_string(r.responseCode) + "): " + reason;
        return a;
    }
    if (body.is_discarded() || !body.is_object()) {
        a.error = "the push service's answer is not a JSON object";
        return a;
    }
    a.success = true;
    a.body = std::move(body);
    return a;
}

void HttpPush::Send(const std::string& path, std::string body, bool withSession, Then then) {
    auto request = std::make_shared<host::WebRequest>();
    request->method = "POST";
    request->url = base_ + path;
    request->body = std::move(body);
    request->chunkedTransfer = false;
    request->headers = {{"Content-Type", "application/json; charset=utf-8"},
                        {"Accept", "application/json"}};
    if (withSession) request->headers.emplace_back("Authorization", "Bearer " + session_);
    host::RequestPtr sent = http_.Send(request);
    if (!sent) {
        // Queued rather than called here, so a callback runs from Poll in this case as well and
        // never inside the caller's own call.
        ready_.emplace_back([then = std::move(then)] {
            Answer a;
            a.error = "push service unreachable: the HTTP client took no request";
            then(a);
        });
        return;
    }
    inFlight_.push_back(InFlight{std::move(sent), path, std::move(then)});
}

void HttpPush::Register() {
    // Makes repeated calls harmless: while a registration is under way or has succeeded, nothing
    // is sent.
    if (state_ != State::Unregistered || appId_.empty() || base_.empty()) return;
    state_ = State::Registering;
    nlohmann::json body = {{"appId", appId_}};
    const nlohmann::json stored = devices_.value(appId_, nlohmann::json::object());
    // Both ids are needed to come back as a known device; a record with only one of them is
    // treated as no record.
    const bool withStoredIds =
        !Text(stored, "userId").empty() && !Text(stored, "pushToken").empty();
    if (withStoredIds) {
        body["userId"] = Text(stored, "userId");
        body["pushToken"] = Text(stored, "pushToken");
        // Set before the answer arrives, so if the service is unreachable AnswerIds can still
        // report the known user id, with an empty push token.
        userId_ = Text(stored, "userId");
    }
    Send("/push/register", Dump(body), false,
         [this, withStoredIds](const Answer& a) { OnRegistered(a, withStoredIds); });
}

void HttpPush::OnRegistered(const Answer& a, bool withStoredIds) {
    // Leaves Registering first: Register and AnswerIds both return early in that state, so neither
    // the fresh start nor the failure paths below would work.
    state_ = State::Unregistered;
    if (!a.success && withStoredIds && a.status == 401) {
        // The service no longer knows this device (its data was reset): start afresh.
        host::Log::Warning(kTag, "the push service does not know this device; registering anew");
        // Dropping the record makes the second attempt go out without stored ids, so another 401
        // takes the plain failure path and cannot loop. The waiting callbacks are left for that
        // second answer.
        devices_.erase(appId_);
        userId_.clear();
        Register();
        return;
    }
    if (!a.success) {
        AnswerIds();
        return;
    }
    const std::string userId = Text(a.body, "userId");
    const std::string token = Text(a.body, "pushToken");
    const std::string session = Text(a.body, "sessionToken");
    if (userId.empty() || token.empty() || session.empty()) {
        host::Log::Warning(kTag, "the push service's registration has no ids or session");
        AnswerIds();
        return;
    }
    const nlohmann::json kept = {{"userId", userId}, {"pushToken", token}};
    // The file is rewritten only when the ids differ from the stored ones, which spares a write on
    // an ordinary start.
    if (devices_.value(appId_, nlohmann::json()) != kept) {
        devices_[appId_] = kept;
        // Registered for this run all the same; the next start registers as a new device.
        if (!SaveDevice())
            host::Log::Warning(kTag, "this device's push ids are not kept for the next start");
    }
    userId_ = userId;
    pushToken_ = token;
    session_ = session;
    state_ = State::Registered;
    host::Log::Info(kTag, "registered for push as " + userId_);
    AnswerIds();
}

// The callback is held until push is active, then answered from Poll. An unregistered device tries
// to register first, which is also how a lost session is renewed; if no registration can start,
// the answer is queued with what is known.
void HttpPush::IdsAvailable(IdsCallback done) {
    waitingForIds_.push_back(std::move(done));
    if (!Active()) return;
    if (state_ == State::Unregistered) Register();
    if (state_ != State::Registering) {
        ready_.emplace_back([this] { AnswerIds(); });
    }
}

void HttpPush::AnswerIds() {
    // Checked again because consent may have been withdrawn, or a registration begun, after this
    // was queued. The callbacks then stay in the list for a later answer.
    if (!Active() || state_ == State::Registering) return;
    host::PushIds ids{userId_, state_ == State::Registered ? pushToken_ : std::string()};
    // Taken out before the loop, as a callback may call IdsAvailable and grow the list being
    // walked.
    auto waiting = std::move(waitingForIds_);
    waitingForIds_.clear();
    for (auto& done : waiting)
        if (done) done(ids);
}

// The body is sent as given, without being checked here. A refusal found locally is delivered
// through Poll, like an answer from the service.
void HttpPush::PostNotification(const std::string& jsonBody, PostCallback done) {
    std::string refusal;
    if (requiresConsent_ && !consent_)
        refusal = "waiting for the user's privacy consent";
    else if (!initialized_)
        refusal = "the push service is not initialised";
    else if (state_ != State::Registered)
        refusal = "the device is not registered for push";
    if (!refusal.empty()) {
        host::Log::Warning(kTag, "notification not posted: " + refusal);
        ready_.emplace_back([done = std::move(done), refusal] {
            if (done) done(Refused(refusal));
        });
        return;
    }
    Send("/push/notifications", jsonBody, true, [this, done = std::move(done)](const Answer& a) {
        host::PushPostResult r;
        if (a.success) {
            r.success = true;
            r.response = Dump(a.body);
            host::Log::Info(kTag, "notification " + Text(a.body, "id") + " posted for " +
                                      Text(a.body, "sendAfter"));
        } else {
            r = Refused(a.error, a.text);
            // A session the service no longer takes: the next ids request registers again.
            if (a.status == 401) state_ = State::Unregistered;
        }
        if (done) done(r);
    });
}

void HttpPush::AskInbox() {
    // Allows one inbox request at a time. The interval counts from when the request is sent, not
    // from its answer.
    inboxAsked_ = true;
    lastInbox_ = now_ ? now_() : 0;
    Send("/push/inbox", "{}", true, [this](const Answer& a) {
        // Cleared on failure too, otherwise Poll would never ask again after the next
        // registration.
        inboxAsked_ = false;
        if (!a.success) {
            // Quiet until the device registers again: an outage is logged once, not every poll.
            state_ = State::Unregistered;
            return;
        }
        auto list = a.body.find("notifications");
        if (list != a.body.end() && list->is_array() && !list->empty()) Received(*list);
    });
}

void HttpPush::Received(const nlohmann::json& notifications) {
    nlohmann::json ids = nlohmann::json::array();
    const auto before = tray_;
    for (const auto& item : notifications) {
        const std::string id = Text(item, "id");
        if (id.empty()) continue;
        // Ids already in the tray are acknowledged again, in case an earlier acknowledgement was
        // lost. With A in the tray and A and B delivered, only B is added but both are
        // acknowledged.
        ids.push_back(id);
        if (std::any_of(tray_.begin(), tray_.end(),
                        [&](const host::TrayNotification& n) { return n.notificationId == id; }))
            continue;
        host::TrayNotification n;
        n.notificationId = id;
        const nlohmann::json body = item.value("body", nlohmann::json::object());
        n.body = ShownText(body);
        if (auto data = body.find("data"); data != body.end() && data->is_object())
            for (auto& [k, v] : data->items()) n.additionalData[k] = AsText(v);
        host::Log::Info(kTag, "notification: " + n.body);
        tray_.push_back(std::move(n));
    }
    // Acknowledged only once the tray keeps them: otherwise they come again next time.
    if (tray_.size() != before.size() && !SaveTray()) {
        host::Log::Warning(kTag, "delivered notifications are not kept; asking again later");
        return;
    }
    if (ids.empty()) return;
    Send("/push/inbox/ack", Dump({{"ids", ids}}), true, [](const Answer&) {});
}

// If the empty tray cannot be saved, the old one is put back, so memory and file still agree.
void HttpPush::ClearNotifications() {
    if (!Active() || tray_.empty()) return;
    auto before = std::move(tray_);
    tray_.clear();
    if (!SaveTray()) tray_ = std::move(before);
}

// Moves a notification from the tray to the opened queue; the handler is called by the next Poll,
// not here. Returns false for an id that is not in the tray.
bool HttpPush::Open(const std::string& notificationId, const std::string& actionId) {
    auto it = std::find_if(tray_.begin(), tray_.end(), [&](const host::TrayNotification& n) {
        return n.notificationId == notificationId;
    });
    if (it == tray_.end()) {
        host::Log::Warning(kTag, "no delivered notification " + notificationId + " to open");
        return false;
    }
    // Copied before the erase below, which invalidates the iterator.
    opened_.push_back(
        host::OpenedNotification{it->notificationId, it->body, it->additionalData, actionId});
    tray_.erase(it);
    // The player has opened it either way; a failed write only leaves it in the file.
    if (!SaveTray()) host::Log::Warning(kTag, "notification " + notificationId + " still kept");
    return true;
}

void HttpPush::Poll() {
    std::deque<std::function<void()>> ready;
    // Swapped out so that work queued by these callbacks waits for the next Poll instead of
    // extending this loop.
    ready.swap(ready_);
    std::vector<InFlight> finished;
    for (auto it = inFlight_.begin(); it != inFlight_.end();) {
        if (it->request->isDone) {
            // Finished requests are moved out before any callback runs, because callbacks call
            // Send, which appends to inFlight_ and could invalidate the iterators.
            finished.push_back(std::move(*it));
            it = inFlight_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& fn : ready) fn();
    for (auto& f : finished) {
        Answer a = Read(*f.request);
        if (!a.success) host::Log::Warning(kTag, f.path + ": " + a.error);
        f.then(a);
    }

    // Comes after the answers, so a registration completed in this Poll already counts. With an
    // interval of 30 and the last request at 100, the next goes out at 130 or later.
    if (Active() && state_ == State::Registered && !inboxAsked_ &&
        (now_ ? now_() : 0) - lastInbox_ >= pollSeconds_)
        AskInbox();

    // Detached first because the handler may call Open, which adds to the queue; such an entry is
    // delivered by the next Poll.
    auto opened = std::move(opened_);
    opened_.clear();
    for (auto& n : opened)
        if (openedHandler_) openedHandler_(n);
}

}  // namespace desktop
