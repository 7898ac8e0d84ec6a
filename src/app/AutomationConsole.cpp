#include "app/AutomationConsole.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>
#include <thread>

#include "host/animator.h"
#include "host/clock.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/scene.h"
#include "host/secure_prefs.h"

using nlohmann::json;

namespace {
json Fail(const std::string& why) { return json{{"ok", false}, {"error", why}}; }
json Ok() { return json{{"ok", true}}; }

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

bool ParseNumber(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == 0 && std::isfinite(out);
}

// A whole number within 0..max, checked before it is converted: a double beyond the integer's
// range has no integer value.
bool ParseCount(const std::string& s, long max, long& out) {
    double n = 0;
    if (!ParseNumber(s, n) || n != std::floor(n) || n < 0 || n > static_cast<double>(max))
        return false;
    out = static_cast<long>(n);
    return true;
}

constexpr long kMaxFrames = 1000000;
constexpr long kMaxLogLines = 1000000;

const host::Button* FindButtonWithAction(const host::Element& e, const std::string& action) {
    if (e.Type() == host::ElementType::Button) {
        auto& b = static_cast<const host::Button&>(e);
        if (b.onClick.Holds(action) && b.Interactable() && b.EffectiveAlpha() > 0.001f) return &b;
    }
    if (!e.Active()) return nullptr;
    for (auto& c : e.Children())
        if (const host::Button* b = FindButtonWithAction(*c, action)) return b;
    return nullptr;
}
}  // namespace

AutomationConsole::AutomationConsole(host::Host& host, host::VirtualClock* virtualClock,
                                     std::function<void(bool)> setOnline)
    : host_(host), virtualClock_(virtualClock), setOnline_(std::move(setOnline)) {}

json AutomationConsole::DescribeTree(const host::Element& e) {
    json j{{"name", e.Name()},
           {"type", std::string(host::ElementTypeName(e.Type()))},
           {"active", e.ActiveInHierarchy()},
           {"interactable", e.Interactable()}};
    if (e.alpha != 1.0f) j["alpha"] = e.alpha;
    if (auto* a = e.GetAnimator()) j["state"] = a->CurrentState();
    switch (e.Type()) {
        case host::ElementType::Label: {
            auto& l = static_cast<const host::Label&>(e);
            j["text"] = l.Text();
            j["colour"] = l.color.ToHex();
            j["font"] = std::string(host::FontName(l.font));
            break;
        }
        case host::ElementType::Image:
        case host::ElementType::Button:
        case host::ElementType::InputField: {
            auto& im = static_cast<const host::Image&>(e);
            if (!im.Sprite().empty()) j["sprite"] = im.Sprite();
            j["colour"] = im.GetColor().ToHex();
            if (im.FillAmount() != 1.0f) j["fill"] = im.FillAmount();
            if (e.Type() == host::ElementType::Button) {
                auto& b = static_cast<const host::Button&>(e);
                j["sprite"] = b.CurrentSprite();
                j["colour"] = b.CurrentColor().ToHex();
                j["actions"] = b.onClick.Names();
            }
            if (e.Type() == host::ElementType::InputField)
                j["text"] = static_cast<const host::InputField&>(e).Text();
            break;
        }
        case host::ElementType::ParticleEffect:
            j["playing"] = static_cast<const host::ParticleEffect&>(e).IsPlaying();
            break;
        case host::ElementType::ScrollGrid:
            j["cells"] = static_cast<const host::ScrollGrid&>(e).CellCount();
            break;
        case host::ElementType::Element:
            break;
    }
    if (!e.Children().empty()) {
        json children = json::array();
        for (auto& c : e.Children()) children.push_back(DescribeTree(*c));
        j["children"] = std::move(children);
    }
    return j;
}

json AutomationConsole::Advance(double seconds) {
    if (seconds < 0 || seconds > 86400) return Fail("advance takes 0 to 86400 seconds");
    host::Engine& engine = *host_.engine;
    engine.SetDrawEveryFrame(false);
    long frames = 0;
    if (virtualClock_) {
        double end = virtualClock_->GameTime() + seconds - 1e-9;
        while (virtualClock_->GameTime() < end && !finished_) {
            if (!engine.Frame()) finished_ = true;
            ++frames;
        }
    } else {
        frames = RunForRealTime(seconds);
    }
    engine.SetDrawEveryFrame(true);
    engine.Draw();
    return json{{"ok", true}, {"frames", frames}};
}

long AutomationConsole::RunForRealTime(double seconds) {
    host::Engine& engine = *host_.engine;
    long frames = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until && !finished_) {
        if (!engine.Frame()) finished_ = true;
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return frames;
}

json AutomationConsole::Wait(double seconds) {
    if (seconds < 0 || seconds > 60) return Fail("wait takes 0 to 60 seconds");
    host::Engine& engine = *host_.engine;
    engine.SetDrawEveryFrame(false);
    const long frames = RunForRealTime(seconds);
    engine.SetDrawEveryFrame(true);
    engine.Draw();
    return json{{"ok", true}, {"frames", frames}};
}

json AutomationConsole::Frames(long count) {
    if (count < 0 || count > kMaxFrames) return Fail("frames takes 0 to 1000000");
    host::Engine& engine = *host_.engine;
    engine.SetDrawEveryFrame(false);
    for (long i = 0; i < count && !finished_; ++i)
        if (!engine.Frame()) finished_ = true;
    engine.SetDrawEveryFrame(true);
    engine.Draw();
    return json{{"ok", true}, {"frames", count}};
}

json AutomationConsole::Press(const std::string& action) {
    host::Scene* scene = host_.engine->CurrentScene();
    if (!scene) return Fail("no scene");
    const host::Button* b = FindButtonWithAction(scene->Root(), action);
    if (!b) return Fail("no active, interactable button holds " + action);
    std::string err;
    if (!host_.engine->Tap(b->Name(), &err)) return Fail(err);
    return json{{"ok", true}, {"element", b->Name()}};
}

json AutomationConsole::Type(const std::string& element, const std::string& text) {
    host::Scene* scene = host_.engine->CurrentScene();
    if (!scene) return Fail("no scene");
    auto* f = scene->Root().FindAs<host::InputField>(element);
    if (!f) return Fail("no input field named \"" + element + "\"");
    std::string err;
    if (!host_.engine->Tap(element, &err)) return Fail(err);
    f->SetText(text);
    if (f->onValueChanged) f->onValueChanged(f->Text());
    return json{{"ok", true}, {"text", f->Text()}};
}

json AutomationConsole::Ui(const std::string& root) {
    host::Scene* scene = host_.engine->CurrentScene();
    if (!scene) return Fail("no scene");
    const host::Element* e = root.empty() ? &scene->Root() : scene->Root().Find(root);
    if (!e) return Fail("no element named \"" + root + "\"");
    return json{{"ok", true}, {"scene", scene->Name()}, {"tree", DescribeTree(*e)}};
}

json AutomationConsole::State(const std::string& component) {
    host::Component* c = host_.engine->FindComponent(component);
    if (!c) return Fail("no component named \"" + component + "\"");
    json fields = json::object();
    c->WriteState(fields);
    return json{{"ok", true}, {"component", component}, {"state", fields}};
}

json AutomationConsole::Pref(const std::string& key, bool secure) {
    if (key.empty()) return Fail("which key?");
    json value = nullptr;
    // A text and an integer are stored apart: a read of the other kind gives the default.
    static const std::string kMarker = "\x01no text\x01";
    if (secure) {
        if (!host_.securePrefs || !host_.securePrefs->IsOpen())
            return Fail("the encrypted store is not open");
        if (host_.securePrefs->HasKey(key)) {
            std::string s = host_.securePrefs->GetString(key, kMarker);
            value = s == kMarker ? json(host_.securePrefs->GetInt(key)) : json(s);
        }
    } else if (host_.prefs && host_.prefs->HasKey(key)) {
        std::string s = host_.prefs->GetString(key, kMarker);
        value = s == kMarker ? json(host_.prefs->GetInt(key)) : json(s);
    }
    return json{{"ok", true}, {"key", key}, {"value", value}};
}

json AutomationConsole::Shot(const std::string& path, int topRows) {
    if (path.empty()) return Fail("shot needs a file name");
    if (!host_.screen) return Fail("no screen");
    host_.engine->Draw(true);
    if (!host_.screen->SaveScreenshot(path, topRows)) return Fail("could not write " + path);
    return json{{"ok", true}, {"file", path}};
}

json AutomationConsole::Time(const std::string& args) {
    if (!virtualClock_) return Fail("time needs --virtual-time");
    std::istringstream in(args);
    std::string what, value;
    in >> what >> value;
    if (what == "set") {
        host::TimePoint t;
        if (!host::ParseIso8601(value.c_str(), t))
            return Fail("time set takes an ISO 8601 time, e.g. 2027-01-02T07:00:00Z");
        virtualClock_->SetUtc(t);
        return json{{"ok", true}, {"utc", host::FormatIso8601(t)}};
    }
    if (what == "zone") {
        // +02:00, -05:30, +2, UTC
        int minutes = 0;
        if (value != "UTC" && value != "Z" && !host::ParseUtcOffset(value, minutes))
            return Fail("time zone takes an offset of at most 14 hours, like +02:00");
        virtualClock_->SetOffsetMinutes(minutes);
        return json{{"ok", true}, {"offsetMinutes", minutes}};
    }
    return Fail("time set ISO8601 | time zone OFFSET");
}

json AutomationConsole::Execute(const std::string& rawLine) {
    std::string line = Trim(rawLine);
    if (line.empty() || line[0] == '#') return json{{"ok", true}, {"skipped", true}};
    size_t sp = line.find(' ');
    std::string cmd = line.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : Trim(line.substr(sp + 1));
    host::Engine& engine = *host_.engine;

    if (cmd == "tap") {
        std::string err;
        if (!engine.Tap(rest, &err)) return Fail(err);
        return Ok();
    }
    if (cmd == "press") return Press(rest);
    if (cmd == "back") {
        // The host's back event, as Escape or a phone's back key gives it, delivered in one
        // frame.
        host::InputEvent e;
        e.type = host::InputEvent::Type::Back;
        engine.Inject(e);
        return Frames(1);
    }
    if (cmd == "call") {
        std::string err;
        if (!engine.CallAction(rest, &err)) return Fail(err);
        return Ok();
    }
    if (cmd == "type") {
        size_t s = rest.find(' ');
        if (s == std::string::npos) return Type(rest, "");
        return Type(rest.substr(0, s), rest.substr(s + 1));
    }
    if (cmd == "advance") {
        double seconds;
        if (!ParseNumber(rest, seconds)) return Fail("advance takes seconds");
        return Advance(seconds);
    }
    if (cmd == "wait") {
        double seconds;
        if (!ParseNumber(rest, seconds)) return Fail("wait takes seconds");
        return Wait(seconds);
    }
    if (cmd == "frames") {
        long n = 0;
        if (!ParseCount(rest, kMaxFrames, n))
            return Fail("frames takes a whole number, 0 to 1000000");
        return Frames(n);
    }
    if (cmd == "time") return Time(rest);
    if (cmd == "pause" || cmd == "resume") {
        engine.Pause(cmd == "pause");
        return Ok();
    }
    if (cmd == "net") {
        if (rest != "up" && rest != "down") return Fail("net up | net down");
        if (setOnline_) setOnline_(rest == "up");
        return Ok();
    }
    if (cmd == "ui") return Ui(rest);
    if (cmd == "state") return State(rest);
    if (cmd == "pref") return Pref(rest, false);
    if (cmd == "secure") return Pref(rest, true);
    if (cmd == "log") {
        long n = 20;
        if (!rest.empty() && !ParseCount(rest, kMaxLogLines, n))
            return Fail("log takes a whole number of lines, 0 to 1000000");
        return json{{"ok", true}, {"lines", host::Log::Recent(static_cast<size_t>(n))}};
    }
    if (cmd == "shot") {
        std::istringstream in(rest);
        std::string path, rowsText;
        in >> path >> rowsText;
        long rows = 0;
        if (!rowsText.empty() && !ParseCount(rowsText, std::numeric_limits<int>::max(), rows))
            return Fail("shot FILE.png [TOP_ROWS]: TOP_ROWS is a whole number of rows");
        return Shot(path, static_cast<int>(rows));
    }
    if (cmd == "quit") {
        finished_ = true;
        engine.Shutdown();
        return Ok();
    }
    return Fail("unknown command \"" + cmd + "\"");
}

void AutomationConsole::Run(std::istream& in, std::ostream& out) {
    std::string line;
    while (!finished_ && std::getline(in, line)) {
        json answer = Execute(line);
        if (answer.contains("skipped")) continue;
        out << answer.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
        out.flush();
    }
}
