// whirl_soak: plays many seeded matches in a row, checking the game's invariants after every
// frame and every match. Exit status 0 only when nothing was violated.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "game/arena/ArenaLoader.h"
#include "game/core/GameManager.h"
#include "game/sim/GameSession.h"
#include "game/sim/SoakChecker.h"

int main(int argc, char** argv) {
  int matches = argc > 1 ? std::atoi(argv[1]) : 50;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  if (matches < 1) matches = 1;
  engine::Log::SetConsoleEnabled(false);
  auto arena = game::ArenaLoader::LoadFile(argc > 3 ? argv[3] : game::ArenaLoader::DefaultArenaPath().string());
  if (!arena.ok()) {
    std::cerr << arena.error << "\n";
    return 2;
  }
  game::SessionOptions options;
  options.seed = seed;
  options.arena = *arena.data;
  options.autopilot = true;
  options.captureEvents = true;
  options.loadingTime = 1;
  game::GameSession session(options);
  game::SoakChecker checker;
  session.afterFrame = [&checker](engine::Engine& e) { checker.AfterFrame(e); };
  const auto started = std::chrono::steady_clock::now();
  session.Boot();
  if (!session.RunUntilArena()) {
    std::cerr << "soak: the arena never opened\n";
    return 1;
  }
  double simulated = 0.0;
  int wins = 0;
  // Of every match's event log, so two builds (native, wasm, other flags) show at a glance
  // whether they played the same matches.
  std::uint64_t digest = 0xcbf29ce484222325ULL;
  for (int m = 0; m < matches; ++m) {
    if (m > 0 && !session.NextMatch()) {
      std::cerr << "soak: match " << m + 1 << " did not open\n";
      return 1;
    }
    session.engine().events().ClearCapture();
    checker.BeginMatch(session.engine());
    game::GameManager& gm = game::GameManager::Instance();
    const int coins = gm.coin;
    const int counter = gm.levelCounter();
    auto result = session.PlayMatch();
    if (!result) {
      std::cerr << "soak: match " << m + 1 << " ended without an outcome\n";
      return 1;
    }
    checker.AfterMatch(session.engine(), coins, counter);
    for (const std::string& line : session.engine().events().lines()) {
      for (const char c : line) digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
      digest = (digest ^ '\n') * 0x100000001b3ULL;
    }
    simulated += result->gameSeconds;
    wins += result->won ? 1 : 0;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << fmt::format("soak: {} matches ({} won), {:.2f} simulated hours, {} frames checked, {} crashes, "
                           "{} violations, {:.1f} s real\n",
                           matches, wins, simulated / 3600.0, checker.framesChecked(), 0, checker.violations().size(), wall);
  std::cout << fmt::format("soak: event log digest {:016x}\n", digest);
  for (const auto& v : checker.violations()) std::cout << "  violation: " << v << "\n";
  return checker.violations().empty() ? 0 : 1;
}
