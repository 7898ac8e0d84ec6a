/*
 * Turns two stored preferences, text size and reduced motion, into the host's global scale and
 * motion switch and into the labels and marks of their rows. A switch method writes the new value
 * to the preferences, hands it to the host, then calls LoadLabels, which reads the preferences
 * again. The component keeps no copy of either choice, so the write has to come before the labels
 * are redrawn.
 */
#include "menu/AccessSettings.h"

#include <nlohmann/json.hpp>

#include "host/animator.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/screen.h"
#include "localisation/Localisation.h"

namespace {
constexpr const char* kTag = "AccessSettings";

// The order of the rows is the order SwitchTextSize steps through, and the first row doubles as
// the fallback for unknown values, so the normal size has to stay first.
struct TextSize {
    const char* value;
    const char* key;
    float scale;
};
constexpr TextSize kSizes[] = {{"normal", "textSizeNormal", 1.0f},
                               {"large", "textSizeLarge", 1.2f},
                               {"largest", "textSizeLargest", host::kLargestTextScale}};

// Returns a reference into kSizes rather than a copy, because SwitchTextSize works out the next
// size from its address.
const TextSize& SizeOf(std::string_view value) {
    for (const TextSize& s : kSizes)
        if (value == s.value) return s;
    return kSizes[0];
}

// Only the exact value "on" reduces motion; a missing or different value counts as off.
bool ReducedIn(const host::Prefs& prefs) {
    return prefs.GetString(AccessSettings::kReducedMotionKey, "off") == "on";
}

// The on and off marks of a switch row sit beside its label, named after it: the state reads
// from the shape as well as from the words and colours.
void ShowMark(host::Label* label, const char* suffix, bool shown) {
    // The marks are looked up under the label's parent, so a label without one has none to show. A
    // label named "row" would pair with "rowOn" and "rowOff"; a mark that is not found is skipped.
    if (!label || !label->Parent()) return;
    if (host::Element* mark = label->Parent()->Find(label->Name() + suffix)) mark->SetActive(shown);
}
}  // namespace

float AccessSettings::ScaleFor(std::string_view textSize) { return SizeOf(textSize).scale; }

// Static and given its preferences, so it works before any component of this class exists.
void AccessSettings::ApplyStored(const host::Prefs& prefs) {
    host::SetTextScale(ScaleFor(prefs.GetString(kTextSizeKey, "normal")));
    host::SetReducedMotion(ReducedIn(prefs));
}

void AccessSettings::Start() {
    ApplyStored(*GetHost().prefs);
    LoadLabels();
}

void AccessSettings::OnEnable() {
    Localisation::LangChange.Subscribe(this, [this] { LoadLabels(); });
}

void AccessSettings::OnDisable() { Localisation::LangChange.Unsubscribe(this); }

std::string AccessSettings::L(const char* key) const {
    return Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key)
                                   : std::string();
}

// `marked`: 1 shows the on mark, 0 the off mark, -1 neither (a choice of more than two).
void AccessSettings::SetSwitchLabel(host::Label* label, const std::string& text, int marked) {
    if (!label) return;
    label->SetText(text);
    label->font = Localisation::_instance ? Localisation::_instance->GetLabelFont()
                                          : host::Font::MontserratSemiBold;
    // With -1 both comparisons are false, which hides both marks.
    ShowMark(label, "On", marked == 1);
    ShowMark(label, "Off", marked == 0);
    host::MarkDrawDirty();
}

void AccessSettings::LoadLabels() {
    const host::Prefs& prefs = *GetHost().prefs;
    const TextSize& size = SizeOf(prefs.GetString(kTextSizeKey, "normal"));
    // The row joins two dictionary texts with a colon, the word for text size and the name of the
    // current size.
    SetSwitchLabel(textSizeText, L("textSizeWord") + ": " + L(size.key), -1);
    const bool reduced = ReducedIn(prefs);
    SetSwitchLabel(reducedMotionText, L(reduced ? "reducedMotionOn" : "reducedMotionOff"),
                   reduced ? 1 : 0);
}

void AccessSettings::SwitchTextSize() {
    host::Prefs& prefs = *GetHost().prefs;
    const TextSize& now = SizeOf(prefs.GetString(kTextSizeKey, "normal"));
    // The last row wraps to the first; any other steps one element on, which stays inside the
    // array. From "large" (index 1) the next is "largest" (index 2), and from there "normal". An
    // unknown stored value counts as "normal", so its next is "large".
    const TextSize& next = &now == &kSizes[std::size(kSizes) - 1] ? kSizes[0] : *(&now + 1);
    prefs.SetString(kTextSizeKey, next.value);
    // A failed save is only logged: the new size still takes effect on the screen and in the
    // labels.
    if (!prefs.Save()) host::Log::Warning(kTag, "the text size waits in memory to be stored");
    host::SetTextScale(next.scale);
    LoadLabels();
}

void AccessSettings::SwitchReducedMotion() {
    host::Prefs& prefs = *GetHost().prefs;
    const bool reduced = !ReducedIn(prefs);
    prefs.SetString(kReducedMotionKey, reduced ? "on" : "off");
    if (!prefs.Save()) host::Log::Warning(kTag, "reduced motion waits in memory to be stored");
    host::SetReducedMotion(reduced);
    LoadLabels();
}

void AccessSettings::ShowWindow(bool show) {
    if (!accessWindowAnimator) return;
    // The labels are refreshed before the window appears; hiding needs only the trigger.
    if (show) LoadLabels();
    accessWindowAnimator->SetTrigger(show ? "Show" : "Hide");
}

void AccessSettings::Bind(host::Binder& bind) {
    textSizeText = bind.Bind<host::Label>("textSizeText");
    reducedMotionText = bind.Bind<host::Label>("reducedMotionText");
    accessWindowAnimator = bind.BindAnimator("accessWindow");
}

void AccessSettings::RegisterActions(host::Engine& engine) {
    // Clearing the prefix first drops handlers registered earlier, which may hold the pointer of
    // another instance.
    engine.UnregisterActionsWithPrefix("AccessSettings.");
    engine.RegisterAction("AccessSettings.SwitchTextSize",
                          [this](const std::vector<std::string>&) { SwitchTextSize(); });
    engine.RegisterAction("AccessSettings.SwitchReducedMotion",
                          [this](const std::vector<std::string>&) { SwitchReducedMotion(); });
    engine.RegisterAction("AccessSettings.ShowWindow", [this](const std::vector<std::string>& a) {
        // Without an argument the window opens; with one, anything but "true" hides it.
        ShowWindow(a.empty() || a[0] == "true");
    });
}

void AccessSettings::WriteState(nlohmann::json& out) const {
    const host::Prefs& prefs = *GetHost().prefs;
    // Writes the size in effect, so an unknown stored value is reported as "normal", while the
    // last two entries come from the host and show what is really applied.
    out["textSize"] = SizeOf(prefs.GetString(kTextSizeKey, "normal")).value;
    out["reducedMotion"] = ReducedIn(prefs);
    out["textScale"] = host::TextScale();
    out["motionReduced"] = host::ReducedMotion();
}
