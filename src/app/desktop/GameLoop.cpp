/*
 * Hands the session and window options to RunWindowed and returns its result.
 */
#include "app/GameLoop.h"

#include "app/WindowedGame.h"

namespace app {

int RunGameLoop(game::SessionOptions session, render::WindowOptions window) {
  return app::RunWindowed(std::move(session), std::move(window));
}

}  // namespace app
