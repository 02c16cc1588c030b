/*
 * Rumbles a game controller for each haptic preset. IsSupported and Play both go through Pad,
 * which returns the cached controller or looks for another, so plugging and unplugging are noticed
 * on the next call without any event handling. The pattern comes from RumbleFor, a plain table.
 */
#include "render/GamepadHaptics.h"

#include <algorithm>
#include <cstdint>

#include <SDL.h>

namespace render {

GamepadHaptics::~GamepadHaptics() {
  if (_pad) SDL_GameControllerClose(_pad);
}

SDL_GameController* GamepadHaptics::Pad() const {
  if (_pad && SDL_GameControllerGetAttached(_pad)) return _pad;
  if (_pad) {
    // The handle of an unplugged controller is released before the search, so each successful open
    // is matched by one close, here or in the destructor.
    SDL_GameControllerClose(_pad);
    _pad = nullptr;
  }
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return nullptr;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    // Opening adds a reference to the controller the window already holds.
    if ((_pad = SDL_GameControllerOpen(i))) break;
  }
  return _pad;
}

bool GamepadHaptics::IsSupported() const {
  SDL_GameController* pad = Pad();
  return pad && SDL_GameControllerHasRumble(pad);
}

void GamepadHaptics::Play(Preset preset) {
  SDL_GameController* pad = Pad();
  if (!pad) return;
  const Rumble r = RumbleFor(preset);
  // Clamping comes before the cast, as a float outside the 16-bit range has no defined conversion.
  // A strength of 0.25 becomes 16383.
  const auto motor = [](float v) { return static_cast<std::uint16_t>(std::clamp(v, 0.0f, 1.0f) * 65535.0f); };
  SDL_GameControllerRumble(pad, motor(r.low), motor(r.high), static_cast<std::uint32_t>(r.milliseconds));
}

GamepadHaptics::Rumble GamepadHaptics::RumbleFor(Preset preset) {
  switch (preset) {
    case Preset::Selection: return {0.0f, 0.25f, 30};
    case Preset::Success: return {0.3f, 0.6f, 120};
    case Preset::Warning: return {0.5f, 0.4f, 160};
    case Preset::Failure: return {0.8f, 0.6f, 300};
    case Preset::LightImpact: return {0.2f, 0.35f, 40};
    case Preset::MediumImpact: return {0.45f, 0.5f, 70};
    case Preset::HeavyImpact: return {0.9f, 0.7f, 120};
    case Preset::RigidImpact: return {0.3f, 0.9f, 35};
    case Preset::SoftImpact: return {0.5f, 0.15f, 90};
  }
  // Reached only by a value outside the listed presets: zero strength for zero time.
  return {};
}

}  // namespace render
