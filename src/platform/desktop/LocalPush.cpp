/*
 * Accepts notification posts for this device, keeps them in a JSON file and marks them delivered
 * once their time has come. PostNotification validates and stores at once through Accept, while
 * callbacks for ids, answers and opened notifications wait in separate queues until Poll. Delivery
 * and the handing out of ids also need Active, that is, Init and any required consent. A delivered
 * notification stays listed until Open or ClearNotifications removes it. The device's user id
 * lives in a file of its own and is created on first use.
 */
#include "platform/desktop/LocalPush.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include "host/log.h"

namespace desktop {

namespace {

constexpr const char* kTag = "Push";

// Dashes go in before digits 8, 12, 16 and 20, which gives groups of 8-4-4-4-12 and 36 characters
// in all. Every digit is random.
std::string NewUserId() {
    std::random_device device;
    std::uniform_int_distribution<unsigned> nibble(0, 15);
    std::string id;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
        id += "0123456789abcdef"[nibble(device)];
    }
    return id;
}

// Strings are returned without quotes, other values as their JSON text: 5 becomes "5" and true
// becomes "true". The replace handler matters because a plain dump throws on invalid UTF-8.
std::string AsText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Anything but an object gives an empty map, so Load can pass stored values in without checking
// their type.
std::map<std::string, std::string> TextMap(const nlohmann::json& object) {
    std::map<std::string, std::string> out;
    if (!object.is_object()) return out;
    for (auto& [k, v] : object.items()) out[k] = AsText(v);
    return out;
}

nlohmann::json ToJson(const std::map<std::string, std::string>& map) {
    nlohmann::json out = nlohmann::json::object();
    for (auto& [k, v] : map) out[k] = v;
    return out;
}

// Carries the error twice, as plain text and as a JSON response with an errors array. The text may
// include a file path, which need not be valid UTF-8, hence the replace handler.
host::PushPostResult Refused(std::string error) {
    host::PushPostResult r;
    r.error = std::move(error);
    nlohmann::json response = {{"errors", nlohmann::json::array({r.error})}};
    r.response = response.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return r;
}

}  // namespace

LocalPush::LocalPush(const std::string& dataFolder, const host::Clock& clock)
    : clock_(clock),
      file_((std::filesystem::path(dataFolder) / kFileName).string(), kTag),
      deviceFile_((std::filesystem::path(dataFolder) / kDeviceFileName).string(), kTag) {
    Load();
}

void LocalPush::Load() {
    nlohmann::json doc;
    file_.Load(doc);
    // Ids start at 1, so a stored 0 is raised to 1.
    if (auto it = doc.find("nextId"); it != doc.end() && it->is_number_unsigned())
        nextId_ = std::max<uint64_t>(1, it->get<uint64_t>());
    if (auto it = doc.find("notifications"); it != doc.end() && it->is_array()) {
        for (auto& item : *it) {
            Notification n;
            // find on an item that is not an object gives end(), so these lookups may come before
            // the is_object test below. That condition also parses the time straight into
            // n.sendAfter.
            auto id = item.find("id");
            auto sendAfter = item.find("sendAfter");
            if (!item.is_object() || id == item.end() || !id->is_string() ||
                sendAfter == item.end() || !sendAfter->is_string() ||
                !host::ParseIso8601(sendAfter->get<std::string>().c_str(), n.sendAfter)) {
                host::Log::Warning(kTag, "ignoring a stored notification without id or time");
                continue;
            }
            n.id = id->get<std::string>();
            if (auto c = item.find("contents"); c != item.end()) n.contents = TextMap(*c);
            if (auto d = item.find("data"); d != item.end()) n.data = TextMap(*d);
            if (auto d = item.find("delivered"); d != item.end() && d->is_boolean())
                n.delivered = *d;
            notifications_.push_back(std::move(n));
        }
    }
    nlohmann::json device;
    deviceFile_.Load(device);
    // When no id is stored, userId_ stays empty and UserId() makes one on demand.
    if (auto it = device.find("userId"); it != device.end() && it->is_string())
        userId_ = it->get<std::string>();
}

// Writes the full list, delivered entries included, together with nextId, so numbering goes on
// after a restart instead of reusing ids still listed.
bool LocalPush::Save() {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& n : notifications_) {
        list.push_back({{"id", n.id},
                        {"contents", ToJson(n.contents)},
                        {"sendAfter", host::FormatIso8601(n.sendAfter)},
                        {"data", ToJson(n.data)},
                        {"delivered", n.delivered}});
    }
    nlohmann::json doc = {{"nextId", nextId_}, {"notifications", std::move(list)}};
    return file_.Save(doc);
}

// Creates the id on the first call and returns the same one afterwards. It can therefore write the
// device file, even when called from Accept or Poll.
const std::string& LocalPush::UserId() {
    if (userId_.empty()) {
        std::string id = NewUserId();
        // An id that cannot be kept would change on the next start and orphan what was posted
        // to it; it is still used for this run.
        if (!deviceFile_.Save({{"userId", id}}))
            host::Log::Warning(kTag, "this device's push user id is not kept for the next start");
        userId_ = id;
    }
    return userId_;
}

// Consent counts only while it is required. Withdrawing it pauses delivery: due notifications stay
// undelivered and go out in the first Poll after consent returns.
bool LocalPush::Active() const { return initialized_ && (!requiresConsent_ || consent_); }

void LocalPush::SetRequiresUserPrivacyConsent(bool required) { requiresConsent_ = required; }

void LocalPush::ProvideUserConsent(bool consent) {
    consent_ = consent;
    host::Log::Info(kTag, consent ? "user consent given" : "user consent withdrawn");
}

// An empty application id still marks the service as initialised, so ids can be handed out, but
// Accept refuses posts.
void LocalPush::Init(const std::string& appId) {
    initialized_ = true;
    appId_ = appId;
    if (appId.empty())
        host::Log::Warning(kTag, "initialised without a push application id: not registered");
    else
        host::Log::Info(kTag, "local push service: notifications kept in " + file_.Path());
}

void LocalPush::SetNotificationOpenedHandler(OpenedHandler handler) {
    openedHandler_ = std::move(handler);
}

// Callbacks may be registered before Init or consent; they wait here until a Poll finds the
// service active.
void LocalPush::IdsAvailable(IdsCallback done) { waitingForIds_.push_back(std::move(done)); }

host::PushPostResult LocalPush::Accept(const std::string& jsonBody) {
    if (requiresConsent_ && !consent_) return Refused("waiting for the user's privacy consent");
    if (!initialized_) return Refused("the push service is not initialised");
    if (appId_.empty()) return Refused("no push application id");

    // With exceptions turned off, malformed text comes back as a discarded value and becomes a
    // refusal.
    nlohmann::json body = nlohmann::json::parse(jsonBody, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return Refused("the notification body is not a JSON object");

    Notification n;
    auto contents = body.find("contents");
    if (contents == body.end() || !contents->is_object() || contents->empty())
        return Refused("contents must be an object of texts by language");
    for (auto& [lang, text] : contents->items()) {
        if (!text.is_string()) return Refused("contents of " + lang + " is not a text");
        n.contents[lang] = text.get<std::string>();
    }

    auto ids = body.find("include_player_ids");
    if (ids == body.end() || !ids->is_array() || ids->empty())
        return Refused("include_player_ids must list the push user ids to reach");
    bool here = false;
    // The loop goes on after a match, so a later entry that is not a string still refuses the
    // whole post.
    for (auto& id : *ids) {
        if (!id.is_string()) return Refused("include_player_ids holds something that is not an id");
        if (id.get<std::string>() == UserId()) here = true;
    }
    // The local service reaches this device only.
    if (!here) return Refused("include_player_ids does not name this device");

    // Without send_after the notification is due now and goes out in the next active Poll. A date
    // already past is accepted and is due just as soon.
    n.sendAfter = clock_.UtcNow();
    if (auto after = body.find("send_after"); after != body.end()) {
        if (!after->is_string() || !host::ParseSendAfter(after->get<std::string>(), n.sendAfter))
            return Refused("send_after is not a date: " + AsText(*after));
    }
    if (auto data = body.find("data"); data != body.end()) {
        if (!data->is_object()) return Refused("data must be an object");
        n.data = TextMap(*data);
    }

    // The list and the counter change only after all checks have passed, and both are put back if
    // the write fails. With nextId_ at 7 the notification gets id "7" and the counter moves to 8;
    // a failed save returns it to 7, so the number is free for the next post.
    n.id = std::to_string(nextId_);
    notifications_.push_back(n);
    ++nextId_;
    if (!Save()) {
        notifications_.pop_back();
        --nextId_;
        return Refused("cannot write " + file_.Path());
    }
    host::Log::Info(kTag, "notification " + n.id + " scheduled for " +
                              host::FormatIso8601(n.sendAfter) + ": " + TextOf(n));
    host::PushPostResult ok;
    ok.success = true;
    ok.response = nlohmann::json({{"id", n.id}, {"recipients", 1}}).dump();
    return ok;
}

// The verdict reflects consent and initialisation at the time of the call, although the callback
// hears it only from Poll.
void LocalPush::PostNotification(const std::string& jsonBody, PostCallback done) {
    host::PushPostResult result = Accept(jsonBody);
    if (!result.success) host::Log::Warning(kTag, "notification not posted: " + result.error);
    answers_.emplace_back([done = std::move(done), result = std::move(result)] {
        if (done) done(result);
    });
}

void LocalPush::ClearNotifications() {
    if (!Active()) return;
    // The copy serves to detect whether anything was removed, which saves a needless write, and to
    // restore the list if saving fails. Scheduled notifications not yet delivered are kept.
    auto before = notifications_;
    std::erase_if(notifications_, [](const Notification& n) { return n.delivered; });
    if (notifications_.size() == before.size()) return;
    if (!Save()) notifications_ = std::move(before);
}

bool LocalPush::Open(const std::string& notificationId, const std::string& actionId) {
    auto it = std::find_if(notifications_.begin(), notifications_.end(),
                           [&](const Notification& n) { return n.id == notificationId; });
    if (it == notifications_.end() || !it->delivered) {
        host::Log::Warning(kTag, "no delivered notification " + notificationId + " to open");
        return false;
    }
    // Everything the handler needs is copied out first, because erase invalidates the iterator.
    // The handler itself is called later, from Poll.
    host::OpenedNotification opened{it->id, TextOf(*it), it->data, actionId};
    notifications_.erase(it);
    // The player has opened it either way; a failed write only leaves it in the file.
    if (!Save()) host::Log::Warning(kTag, "notification " + notificationId + " still listed");
    opened_.push_back(std::move(opened));
    return true;
}

// Prefers English, otherwise takes the first language in key order: with "de" and "fr" the German
// text is used. Without contents the text is empty.
std::string LocalPush::TextOf(const Notification& n) {
    if (auto it = n.contents.find("en"); it != n.contents.end()) return it->second;
    return n.contents.empty() ? std::string() : n.contents.begin()->second;
}

void LocalPush::Poll() {
    if (Active() && !waitingForIds_.empty()) {
        // The second value stays empty without an application id, which tells the caller that the
        // device is not registered.
        host::PushIds ids{UserId(), appId_.empty() ? std::string() : "local:" + UserId()};
        // Each queue is moved out before its callbacks run, so a callback can add to it without
        // disturbing the loop; clear() then puts the moved-from container into a known empty
        // state.
        auto waiting = std::move(waitingForIds_);
        waitingForIds_.clear();
        for (auto& done : waiting)
            if (done) done(ids);
    }

    // Answers go out whether or not the service is active, so a refusal for missing consent still
    // reaches its caller. Coming after the ids, this step also answers posts made by an id
    // callback within the same Poll.
    auto answers = std::move(answers_);
    answers_.clear();
    for (auto& answer : answers) answer();

    if (Active()) {
        host::TimePoint now = clock_.UtcNow();
        bool changed = false;
        for (auto& n : notifications_) {
            // A notification is due when its time equals now or lies before it. The delivered flag
            // keeps it from being announced again in later polls.
            if (n.delivered || n.sendAfter > now) continue;
            n.delivered = true;
            changed = true;
            host::Log::Info(kTag, "notification: " + TextOf(n));
        }
        // One write covers all notifications delivered in this pass. If it fails, the flags stay
        // set in memory, so nothing repeats during this run.
        if (changed && !Save())
            host::Log::Warning(kTag,
                               "delivered notifications may be shown again on the next start");
    }

    // The queue is emptied even when no handler is set, so the handler has to be installed before
    // the Poll that follows an Open.
    auto opened = std::move(opened_);
    opened_.clear();
    for (auto& n : opened)
        if (openedHandler_) openedHandler_(n);
}

}  // namespace desktop
