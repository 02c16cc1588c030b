#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "app/WindowedGame.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "game/arena/ArenaLoader.h"
#include "game/sim/GameSession.h"

namespace app::test {

/// The shipped arena's session with a real window (no vsync, no sound) on it, booted: the set-up
/// of a test that plays the real game in a window. `session` is null when the arena did not
/// load and `game` when no OpenGL ES 3 window could be had; `error` says why.
struct ShippedArenaWindow {
  /// `size` in points; zero keeps the window's default.
  explicit ShippedArenaWindow(std::uint64_t seed, bool autopilot = false, glm::ivec2 size = {0, 0}) {
    const game::ArenaLoadResult arena = game::ArenaLoader::LoadFile(game::ArenaLoader::DefaultArenaPath());
    if (!arena.ok()) {
      error = arena.error;
      return;
    }
    game::SessionOptions options;
    options.seed = seed;
    options.arena = *arena.data;
    options.loadingTime = 1;
    options.autopilot = autopilot;
    session = std::make_unique<game::GameSession>(options);
    render::WindowOptions window;
    window.vsync = false;
    if (size.x > 0) {
      window.width = size.x;
      window.height = size.y;
    }
    render::AudioOptions audio;
    audio.enabled = false;
    game = WindowedGame::Create(session->engine(), window, audio, &error);
    if (game) session->Boot();
  }

  engine::Engine& engine() { return session->engine(); }

  /// `frames` frames of 1/60 s, each shown.
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) {
      ASSERT_TRUE(game->Frame(1.0f / 60.0f));
      game->Present();
    }
  }

  /// Steps past the loading screen until the arena has run two frames; false when it never opened.
  bool OpenArena() {
    for (int i = 0; i < 300 && engine().activeScene()->buildIndex() != 1; ++i) Step(1);
    if (engine().activeScene()->buildIndex() != 1) return false;
    Step(2);
    return true;
  }

  std::unique_ptr<game::GameSession> session;
  std::unique_ptr<WindowedGame> game;
  std::string error;
};

}  // namespace app::test
