/*
 * Runs console commands against the live engine and answers each with a JSON object whose "ok"
 * tells success from refusal. Run reads a line and hands it to Execute, which has ConsoleCommand
 * parse it and then acts on the engine itself or through a private method. The methods that run
 * frames share finished_ with quit: once it is set, their loops and Run stop. Game time follows
 * the virtual clock when there is one, and real time otherwise.
 */
#include "app/AutomationConsole.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>
#include <thread>

#include "host/animator.h"
#include "host/clock.h"
#include "host/engine.h"
#include "host/frame_loop.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/scene.h"
#include "host/secure_prefs.h"

using nlohmann::json;

namespace {
json Fail(const std::string& why) { return json{{"ok", false}, {"error", why}}; }
json Ok() { return json{{"ok", true}}; }

constexpr long kMaxFrames = ConsoleCommand::kMaxFrames;

// Depth-first search in child order: an element is tested before its children and the first match
// wins. Null means nothing matched.
host::Button* FindButtonWithAction(host::Element& e, const std::string& action) {
    if (e.Type() == host::ElementType::Button) {
        auto& b = static_cast<host::Button&>(e);
        // A button faded to an effective alpha of 0.001 or less is passed over, so a script cannot
        // press what a player could not see.
        if (b.onClick.Holds(action) && b.Interactable() && b.EffectiveAlpha() > 0.001f) return &b;
    }
    // An inactive element ends the search of its whole branch.
    if (!e.Active()) return nullptr;
    for (auto& c : e.Children())
        if (host::Button* b = FindButtonWithAction(*c, action)) return b;
    return nullptr;
}
}  // namespace

AutomationConsole::AutomationConsole(host::Host& host, host::VirtualClock* virtualClock,
                                     std::function<void(bool)> setOnline)
    : host_(host), virtualClock_(virtualClock), setOnline_(std::move(setOnline)) {}

// Describes the element and, by recursion, everything below it, inactive elements included. Values
// at their default are left out to keep the answer short: an alpha or fill of 1, an empty image
// sprite, an empty child list. A reader must take a missing key as that default.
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
        // Buttons and input fields are read as images first, which relies on both types deriving
        // from Image.
        case host::ElementType::InputField: {
            auto& im = static_cast<const host::Image&>(e);
            if (!im.Sprite().empty()) j["sprite"] = im.Sprite();
            j["colour"] = im.GetColor().ToHex();
            if (im.FillAmount() != 1.0f) j["fill"] = im.FillAmount();
            if (e.Type() == host::ElementType::Button) {
                auto& b = static_cast<const host::Button&>(e);
                // Replaces the plain image values written above with the sprite and colour the
                // button shows in its current state.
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

// With a virtual clock this runs frames back to back until game time has moved by the seconds
// asked for. Without one it has to let real time pass, so an advance of 60 takes a minute.
json AutomationConsole::Advance(double seconds) {
    if (seconds < 0 || seconds > 86400) return Fail("advance takes 0 to 86400 seconds");
    host::Engine& engine = *host_.engine;
    long frames = 0;
    if (virtualClock_) {
        // Drawing is off while the frames run, so a long advance costs only game logic. It must be
        // switched on again before returning, and the final state is then drawn once.
        engine.SetDrawEveryFrame(false);
        // The small slack absorbs rounding in the summed frame steps. Ten steps of 0.1 from zero
        // add up to 0.9999999999999999, so an advance of 1 would run an eleventh frame without it.
        // An advance of 0 runs none.
        double end = virtualClock_->GameTime() + seconds - 1e-9;
        while (virtualClock_->GameTime() < end && !finished_) {
            if (!engine.Frame()) finished_ = true;
            ++frames;
        }
        engine.SetDrawEveryFrame(true);
        ShowInWindow();
    } else {
        frames = RunLoop(seconds);
    }
    return json{{"ok", true}, {"frames", frames}};
}

void AutomationConsole::ShowInWindow() {
    // Off screen nobody looks until a shot asks for the pixels, and that draws for itself.
    if (host_.screen && !host_.screen->Headless()) host_.engine->Draw();
}

// Only the frame count is returned; the number of drawn frames is left in lastRunDrawn_ for Wait
// to report. A quit seen by the loop ends the console too.
long AutomationConsole::RunLoop(double seconds) {
    host::FrameLoop loop(*host_.engine, virtualClock_);
    const host::FrameLoop::Run run = loop.RunFor(seconds);
    if (loop.QuitRequested()) finished_ = true;
    lastRunDrawn_ = run.drawn;
    return run.frames;
}

json AutomationConsole::Wait(double seconds) {
    if (seconds < 0 || seconds > 60) return Fail("wait takes 0 to 60 seconds");
    // Has to finish before the answer is built, since it also sets lastRunDrawn_.
    const long frames = RunLoop(seconds);
    return json{{"ok", true}, {"frames", frames}, {"drawn", lastRunDrawn_}};
}

json AutomationConsole::Frames(long count) {
    if (count < 0 || count > kMaxFrames) return Fail("frames takes 0 to 1000000");
    host::Engine& engine = *host_.engine;
    engine.SetDrawEveryFrame(false);
    // Stops at the first frame that reports the game has ended, so no frame runs after it.
    for (long i = 0; i < count && !finished_; ++i)
        if (!engine.Frame()) finished_ = true;
    engine.SetDrawEveryFrame(true);
    ShowInWindow();
    return json{{"ok", true}, {"frames", count}};
}

// Finds the button by the action it holds, then taps it through the engine instead of calling the
// action directly. The engine can still refuse the tap and give its own reason.
json AutomationConsole::Press(const std::string& action) {
    host::Scene* scene = host_.engine->CurrentScene();
    if (!scene) return Fail("no scene");
    host::Button* b = FindButtonWithAction(scene->Root(), action);
    if (!b) return Fail("no active, interactable button holds " + action);
    std::string err;
    // The button found, not the first of its name: a grid's cells share their names.
    if (!host_.engine->Tap(*b, &err)) return Fail(err);
    return json{{"ok", true}, {"element", b->Name()}};
}

json AutomationConsole::Type(const std::string& element, const std::string& text) {
    host::Scene* scene = host_.engine->CurrentScene();
    if (!scene) return Fail("no scene");
    auto* f = scene->Root().FindAs<host::InputField>(element);
    if (!f) return Fail("no input field named \"" + element + "\"");
    std::string err;
    // The tap comes first, as a player would have to reach the field before typing. If it is
    // refused, the text stays unchanged.
    if (!host_.engine->Tap(element, &err)) return Fail(err);
    f->SetText(text);
    // The callback gets the text the field holds after SetText, not the argument.
    if (f->onValueChanged) f->onValueChanged(f->Text());
    return json{{"ok", true}, {"text", f->Text()}};
}

json AutomationConsole::Ui(const std::string& root) {
    host::Scene* scene = host_.engine->CurrentScene();
    if (!scene) return Fail("no scene");
    // An empty name means the whole scene.
    const host::Element* e = root.empty() ? &scene->Root() : scene->Root().Find(root);
    if (!e) return Fail("no element named \"" + root + "\"");
    return json{{"ok", true}, {"scene", scene->Name()}, {"tree", DescribeTree(*e)}};
}

json AutomationConsole::State(const std::string& component) {
    host::Component* c = host_.engine->FindComponent(component);
    if (!c) return Fail("no component named \"" + component + "\"");
    // Starts as an empty object, so a component that writes nothing answers {} and not null.
    json fields = json::object();
    c->WriteState(fields);
    return json{{"ok", true}, {"component", component}, {"state", fields}};
}

json AutomationConsole::Pref(const std::string& key, bool secure) {
    if (key.empty()) return Fail("which key?");
    // Stays null when the key is not stored, which sets a missing key apart from an empty text or
    // a zero.
    json value = nullptr;
    // A text and an integer are stored apart: a read of the other kind gives the default.
    static const std::string kMarker = "\x01no text\x01";
    if (secure) {
        // Checked first, so that a closed store is not mistaken for a missing key.
        if (!host_.securePrefs || !host_.securePrefs->IsOpen())
            return Fail("the encrypted store is not open");
        if (host_.securePrefs->HasKey(key)) {
            std::string s = host_.securePrefs->GetString(key, kMarker);
            // Getting the marker back means the key holds an integer. A stored integer 5 is
            // answered as 5, a stored text "5" as "5".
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
    // Off screen, Advance and Frames leave their last state undrawn, so the picture is drawn here
    // before it is saved.
    host_.engine->Draw(true);
    if (!host_.screen->SaveScreenshot(path, topRows)) return Fail("could not write " + path);
    return json{{"ok", true}, {"file", path}};
}

json AutomationConsole::Time(const ConsoleCommand& c) {
    if (!virtualClock_) return Fail("time needs --virtual-time");
    // Execute passes time commands on before its own validity check, so it is made here.
    // Verb::Time always carries an error, which leaves only a set or a zone below.
    if (!c.Valid()) return Fail(c.error);
    if (c.verb == ConsoleCommand::Verb::TimeSet) {
        virtualClock_->SetUtc(c.utc);
        return json{{"ok", true}, {"utc", host::FormatIso8601(c.utc)}};
    }
    virtualClock_->SetOffsetMinutes(c.offsetMinutes);
    return json{{"ok", true}, {"offsetMinutes", c.offsetMinutes}};
}

json AutomationConsole::Execute(const std::string& rawLine) {
    using Verb = ConsoleCommand::Verb;
    const ConsoleCommand c = ConsoleCommand::Parse(rawLine);
    if (c.verb == Verb::Skip) return json{{"ok", true}, {"skipped", true}};
    // Without the virtual clock, every time command is refused for that before its form.
    const bool timeVerb =
        c.verb == Verb::TimeSet || c.verb == Verb::TimeZone || c.verb == Verb::Time;
    if (timeVerb) return Time(c);
    if (!c.Valid()) return Fail(c.error);
    host::Engine& engine = *host_.engine;

    switch (c.verb) {
        case Verb::Tap: {
            std::string err;
            if (!engine.Tap(c.target, &err)) return Fail(err);
            return Ok();
        }
        case Verb::Press:
            return Press(c.target);
        case Verb::Back: {
            // Delivered in one frame.
            host::InputEvent e;
            e.type = host::InputEvent::Type::Back;
            engine.Inject(e);
            return Frames(1);
        }
        case Verb::Call: {
            std::string err;
            if (!engine.CallAction(c.target, &err)) return Fail(err);
            return Ok();
        }
        case Verb::Type:
            return Type(c.target, c.text);
        case Verb::Advance:
            return Advance(c.seconds);
        case Verb::Wait:
            return Wait(c.seconds);
        case Verb::Frames:
            return Frames(c.count);
        case Verb::Pause:
        case Verb::Resume:
            engine.Pause(c.verb == Verb::Pause);
            return Ok();
        case Verb::Net:
            // Calling an empty std::function throws, so a console built without the switch just
            // answers ok.
            if (setOnline_) setOnline_(c.on);
            return Ok();
        case Verb::Ui:
            return Ui(c.target);
        case Verb::State:
            return State(c.target);
        case Verb::Pref:
            return Pref(c.target, false);
        case Verb::Secure:
            return Pref(c.target, true);
        case Verb::Log:
            return json{{"ok", true}, {"lines", host::Log::Recent(static_cast<size_t>(c.count))}};
        case Verb::Shot:
            // The cast cannot overflow: Parse limits the rows to the largest int.
            return Shot(c.target, static_cast<int>(c.count));
        case Verb::Quit:
            // Run still writes this answer, because it tests finished_ only before reading the
            // next line.
            finished_ = true;
            engine.Shutdown();
            return Ok();
        // These verbs have all been answered above. Naming them instead of using a default lets a
        // compiler warn when a new verb has no case.
        case Verb::Skip:
        case Verb::Unknown:
        case Verb::TimeSet:
        case Verb::TimeZone:
        case Verb::Time:
            break;
    }
    return Fail("unknown command \"" + c.word + "\"");
}

void AutomationConsole::Run(std::istream& in, std::ostream& out) {
    std::string line;
    while (!finished_ && std::getline(in, line)) {
        json answer = Execute(line);
        if (answer.contains("skipped")) continue;
        // Indent -1 keeps the answer on one line, and line breaks inside strings are escaped.
        // Without the replace handler, a text that is not valid UTF-8 would make dump throw.
        out << answer.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
        // A driver waiting on a pipe for this answer would hang if it stayed in the buffer.
        out.flush();
    }
}
