// whirl_soak: plays many seeded matches in a row, checking the game's invariants after every
// frame and every match. Exit status 0 only when nothing was violated.
//   whirl_soak [--events] [--trace FRAMES] [MATCHES [SEED [ARENA]]]
// --events prints the event log's lines to stdout as they are written (between the matches), so
// the node build's log can be compared with the native one (tests/web/same-match.sh).
// --trace prints, for the first FRAMES frames, every object's position and rotation and every
// body's velocity as the bits of their floats: where two builds part, to the frame and object.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Rigidbody.h"
#include "game/arena/ArenaLoader.h"
#include "game/core/GameManager.h"
#include "game/sim/GameSession.h"
#include "game/sim/SoakChecker.h"

namespace {
std::string Bits(std::initializer_list<float> values) {
  std::string out;
  for (float v : values) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    out += fmt::format(" {:08x}", b);
  }
  return out;
}

void Trace(engine::Engine& e) {
  engine::Scene* scene = e.activeScene();
  if (!scene) return;
  const auto frame = e.time().frameCount();
  if (const auto* nav = scene->FindSystem<engine::NavigationSystem>(); nav && nav->mesh().IsBaked()) {
    for (const glm::vec3& p : nav->mesh().SurfaceTriangles()) std::cout << fmt::format("N {}{}\n", frame, Bits({p.x, p.y, p.z}));
  }
  for (const auto& o : scene->objects()) {
    const glm::vec3 p = o->transform().position();
    const glm::quat q = o->transform().rotation();
    std::cout << fmt::format("T {} {}{}{}\n", frame, o->name(), Bits({p.x, p.y, p.z}), Bits({q.w, q.x, q.y, q.z}));
  }
  for (engine::Rigidbody* body : scene->FindObjectsOfType<engine::Rigidbody>()) {
    const glm::vec3 v = body->velocity();
    std::cout << fmt::format("V {} {}{}\n", frame, body->gameObject().name(), Bits({v.x, v.y, v.z}));
  }
}
}  // namespace

int main(int argc, char** argv) {
  bool printEvents = false;
  long traceFrames = 0;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--trace" && i + 1 < argc) {
      traceFrames = std::atol(argv[++i]);
    } else if (std::string(argv[i]) == "--events") {
      printEvents = true;
    } else {
      args.emplace_back(argv[i]);
    }
  }
  int matches = args.size() > 0 ? std::atoi(args[0].c_str()) : 50;
  const std::uint64_t seed = args.size() > 1 ? std::strtoull(args[1].c_str(), nullptr, 10) : 1;
  if (matches < 1) matches = 1;
  engine::Log::SetConsoleEnabled(false);
  auto arena = game::ArenaLoader::LoadFile(args.size() > 2 ? args[2] : game::ArenaLoader::DefaultArenaPath().string());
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
  session.afterFrame = [&checker, traceFrames](engine::Engine& e) {
    checker.AfterFrame(e);
    if (e.time().frameCount() <= traceFrames) Trace(e);
  };
  const auto started = std::chrono::steady_clock::now();
  session.Boot();
  if (!session.RunUntilArena()) {
    std::cerr << "soak: the arena never opened\n";
    return 1;
  }
  double simulated = 0.0;
  int wins = 0;
  auto printCaptured = [&session, printEvents] {
    if (!printEvents) return;
    for (const auto& line : session.engine().events().lines()) std::cout << line << "\n";
    std::cout.flush();
  };
  for (int m = 0; m < matches; ++m) {
    if (m > 0 && !session.NextMatch()) {
      std::cerr << "soak: match " << m + 1 << " did not open\n";
      return 1;
    }
    printCaptured();
    session.engine().events().ClearCapture();
    checker.BeginMatch(session.engine());
    game::GameManager& gm = game::GameManager::In(*session.engine().activeScene());
    const int coins = gm.coin;
    const int counter = gm.levelCounter();
    auto result = session.PlayMatch();
    if (!result) {
      std::cerr << "soak: match " << m + 1 << " ended without an outcome\n";
      return 1;
    }
    checker.AfterMatch(session.engine(), coins, counter);
    printCaptured();
    session.engine().events().ClearCapture();
    simulated += result->gameSeconds;
    wins += result->won ? 1 : 0;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << fmt::format("soak: {} matches ({} won), {:.2f} simulated hours, {} frames checked, {} crashes, "
                           "{} violations, {:.1f} s real\n",
                           matches, wins, simulated / 3600.0, checker.framesChecked(), 0, checker.violations().size(), wall);
  for (const auto& v : checker.violations()) std::cout << "  violation: " << v << "\n";
  return checker.violations().empty() ? 0 : 1;
}
