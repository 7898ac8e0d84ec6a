/*
 * Hands every caller the same object, built on the first call.
 */
#include "game/NoSound.h"

#include "audio/SoundControl.h"

SoundControl& NoSound() {
    static SoundControl silent;
    return silent;
}
