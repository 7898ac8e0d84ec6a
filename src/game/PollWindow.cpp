/*
 * Animates the poll with one counter that is both the percentage reached and the sign that a climb
 * is running. Open empties the bars and starts the counter at 0, then repeated Climb calls raise
 * the bars until the counter passes 100 and the OK button appears. The question's text is only
 * stored until Refresh writes it to its label.
 */
#include "game/PollWindow.h"

#include <nlohmann/json.hpp>
#include <string>

#include "game/ViewWrites.h"
#include "host/layout.h"

using view_writes::SetShown;
using view_writes::SetText;
using view_writes::Trigger;
using view_writes::Window;

void PollWindow::Bind(host::Binder& b) {
    static constexpr const char* kBars[] = {"a", "b", "c", "d"};
    for (size_t i = 0; i < 4; ++i) {
        elements.zalBars[i] = b.Bind<host::Image>(std::string(kBars[i]) + "Rect");
        elements.zalLabels[i] = b.Bind<host::Label>(std::string(kBars[i]) + "Percantage");
    }
    elements.questionZalText = b.Bind<host::Label>("questionZalText");
    elements.zalOkButton = b.Bind<host::Button>("zalOkButton");
    elements.zalWindow = b.BindAnimator("zalWindow");
}

void PollWindow::Open(const std::array<int, 4>& newShares) {
    shares = newShares;
    shown = true;
    for (size_t i = 0; i < 4; ++i) {
        SetText(elements.zalLabels[i], "0%");
        if (elements.zalBars[i]) elements.zalBars[i]->SetSize({elements.zalBars[i]->size.x, 0});
    }
    // Stays hidden until Climb has finished its run.
    SetShown(elements.zalOkButton, false);
    counter_ = 0;
    done_ = false;
    Window(elements.zalWindow, true);
}

void PollWindow::Hide() {
    shown = false;
    Window(elements.zalWindow, false);
}

void PollWindow::Hidden() {
    shown = false;
    Trigger(elements.zalWindow, "Hidden");
    // With the counter at -1 the next Climb returns at once.
    counter_ = -1;
}

void PollWindow::Climb() {
    if (counter_ < 0) return;
    // Every bar still below its share climbs with the counter.
    for (size_t i = 0; i < 4; ++i) {
        // A share of 37 is last written at 37 and skipped from 38 on, so its bar rests at 111 of
        // 300.
        if (shares[i] < counter_) continue;
        SetText(elements.zalLabels[i], std::to_string(counter_) + "%");
        if (elements.zalBars[i])
            elements.zalBars[i]->SetSize({elements.zalBars[i]->size.x, counter_ * 300.0f / 100});
    }
    // The counter runs to 100 whatever the shares are, so a full climb takes 101 calls.
    if (++counter_ > 100) {
        counter_ = -1;
        done_ = true;
        SetShown(elements.zalOkButton, true);
    }
}

void PollWindow::Refresh() { SetText(elements.questionZalText, questionText); }

void PollWindow::WriteState(nlohmann::json& out) const {
    out["zalWindowShown"] = shown;
    out["zalShares"] = shares;
}
