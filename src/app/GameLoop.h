#pragma once

#include "game/sim/GameSession.h"
#include "render/Window.h"

namespace app {

/// Plays the windowed game the platform's way. On the desktop the game runs its own real-time
/// loop until the player quits and this returns the exit status. In a browser the page owns the
/// loop: this starts the game, hands its frames to the browser and returns 0 at once, leaving
/// the game running.
int RunGameLoop(game::SessionOptions session, render::WindowOptions window);

}  // namespace app
