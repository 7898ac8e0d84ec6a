#pragma once
// Scene wiring: which components and layouts make each scene, and how they reference
// each other. The references are set here once and never change.

namespace host {
class Engine;
class AnimatorLibrary;
}  // namespace host

// Registers "loading" and "Game" (and the tool scenes) with the engine.
void RegisterScenes(host::Engine& engine, const host::AnimatorLibrary& animators);
