#pragma once
// The sound of a game with no sound control wired: a SoundControl that is in no scene has
// no sources, so every effect it is asked for stays silent.

class SoundControl;

SoundControl& NoSound();
