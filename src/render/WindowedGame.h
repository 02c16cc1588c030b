#pragma once

#include <string>

#include "game/sim/GameSession.h"

namespace render {

struct WindowOptions {
  std::string screenshot;
  int frames = 180;
};

/// Whether a window with a GLES 3 context can be opened here.
bool CanOpenWindow();
/// Plays the game in a window; returns the process exit code.
int RunWindowed(game::SessionOptions session, WindowOptions options);

}  // namespace render
