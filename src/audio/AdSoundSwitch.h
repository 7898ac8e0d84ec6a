#pragma once
// The sound switch reaches the ads through this: sound off mutes the ad network's videos
// too. The ad manager implements it; with no ads wired, None() ignores the switch.

class AdSoundSwitch {
 public:
    virtual ~AdSoundSwitch() = default;
    virtual void SetAdMuted(bool muted) = 0;

    static AdSoundSwitch& None();
};
