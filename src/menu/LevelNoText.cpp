/*
 * Writes the player's current level into a label and runs a confetti element in step with a
 * window's animation, through one state listener that FollowWindow installs and OnDestroy removes.
 */
#include "menu/LevelNoText.h"

#include <string>

#include "host/animator.h"
#include "host/log.h"
#include "host/screen.h"
#include "progression/GameStats.h"

void LevelNoText::ShowNewLevelNo() {
    if (!alertLevelNoText) return;
    if (!GameStats::_instance) {
        host::Log::Error("LevelNoText", "no statistics to read the level from");
        return;
    }
    alertLevelNoText->SetText(std::to_string(GameStats::_instance->GetCurrentLevel()));
}

void LevelNoText::ShowConfetti() {
    if (!confettiObject) return;
    confettiObject->SetActive(true);
    // An element that is not a ParticleEffect is just shown and hidden.
    if (auto* effect = dynamic_cast<host::ParticleEffect*>(confettiObject)) effect->Play();
}

void LevelNoText::HideConfetti() {
    if (!confettiObject) return;
    if (auto* effect = dynamic_cast<host::ParticleEffect*>(confettiObject)) effect->Stop();
    confettiObject->SetActive(false);
}

void LevelNoText::FollowWindow(host::Animator* windowAnimator) {
    // The listener captures this, so the old window's is cleared before another is followed; null
    // only detaches, which OnDestroy relies on.
    if (window_) window_->OnStateEntered(nullptr);
    window_ = windowAnimator;
    if (!window_) return;
    window_->OnStateEntered([this](std::string_view state) {
        if (state == "Show") {
            ShowNewLevelNo();
            ShowConfetti();
        } else if (state == "Hide" || state == "Hidden") {
            HideConfetti();
        }
    });
}

void LevelNoText::OnDestroy() { FollowWindow(nullptr); }
