#include "app/GameLoop.h"

#include "render/WindowedGame.h"

namespace app {

int RunGameLoop(game::SessionOptions session, render::WindowOptions window) {
  return render::RunWindowed(std::move(session), std::move(window));
}

}  // namespace app
