#pragma once

#include <cstdint>

#include <SDL.h>
#include <glm/glm.hpp>

namespace app::test {

/// A key pressed and let go, as the window reads it at the next frame.
inline void PushKey(SDL_Scancode key) {
  for (const std::uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = key;
    SDL_PushEvent(&e);
  }
}

/// A key pressed (`down`) or let go: held in between, as a player holds a direction.
inline void PushKeyState(SDL_Scancode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = key;
  SDL_PushEvent(&e);
}

/// A mouse event of `type` (a left button down or up, or a motion) at `at`, in window points.
inline void PushMouse(std::uint32_t type, glm::vec2 at) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = static_cast<int>(at.x);
    e.motion.y = static_cast<int>(at.y);
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(at.x);
    e.button.y = static_cast<int>(at.y);
  }
  SDL_PushEvent(&e);
}

/// A left click (a tap) at `at`, in window points.
inline void PushTap(glm::vec2 at) {
  PushMouse(SDL_MOUSEBUTTONDOWN, at);
  PushMouse(SDL_MOUSEBUTTONUP, at);
}

}  // namespace app::test
