/*
 * Turns windowed play down: CanOpenWindow says no, and RunWindowed prints an error and returns 1.
 */
#include "render/WindowedGame.h"

#include <iostream>

namespace render {

bool CanOpenWindow() { return false; }

int RunWindowed(game::SessionOptions /*session*/, WindowOptions /*options*/) {
  std::cerr << "whirl: the window layer is not ready yet; use --headless\n";
  return 1;
}

}  // namespace render
