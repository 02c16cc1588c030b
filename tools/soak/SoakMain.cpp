// whirl_soak: plays many seeded matches in a row, checking the game's invariants after every
// frame and every match. Exit status 0 only when nothing was violated.
//   whirl_soak [--events] [--trace FRAMES] [MATCHES [SEED [ARENA]]]
//   whirl_soak [--events] --replay FILE
// --events prints the event log's lines to stdout as they are written (between the matches), so
// the node build's log can be compared with the native one (tests/web/same-match.sh).
// --trace prints, for the first FRAMES frames, every object's position and rotation and every
// body's velocity as the bits of their floats: where two builds part, to the frame and object.
// --replay plays a kept match (whirl --record) on the shipped arena instead, so a replay shows
// it plays the same natively and under node (tests/web/same-replay.sh); under node FILE is a
// path of the machine's own files, which the program reaches through /host.
#include <fstream>
#include <iterator>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Rigidbody.h"
#include "game/arena/ArenaLoader.h"
#include "game/core/GameManager.h"
#include "game/sim/GameSession.h"
#include "game/sim/ReplayCodec.h"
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
// Plays the replay in `path` and prints its match's event log (with `printEvents`) and outcome.
int PlayReplay(std::string path, bool printEvents) {
#ifdef __EMSCRIPTEN__
  EM_ASM({
    FS.mkdir('/host');
    FS.mount(NODEFS, {root : '/'}, '/host');
  });
  path = "/host" + path;
#endif
  std::string arenaBytes;
  auto arena = game::ArenaLoader::LoadFile(game::ArenaLoader::DefaultArenaPath(), &arenaBytes);
  if (!arena.ok()) {
    std::cerr << arena.error << "\n";
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::cerr << "soak: cannot read " << path << "\n";
    return 2;
  }
  game::SessionOptions options;
  options.arena = *arena.data;
  options.arenaHash = game::ReplayCodec::ArenaHash(arenaBytes);
  options.captureEvents = true;
  std::string error;
  auto session = game::GameSession::ForReplay(bytes, std::move(options), &error);
  if (!session) {
    std::cerr << "soak: " << path << ": " << error << "\n";
    return 2;
  }
  std::string problem;
  const auto played = session->PlayReplay(&problem);
  if (printEvents) {
    for (const auto& line : session->engine().events().lines()) std::cout << line << "\n";
  }
  if (!played) {
    std::cerr << "soak: the replay did not play out: " << problem << "\n";
    return 1;
  }
  std::cout << fmt::format("soak: replay {} ({}) after {:.1f} s, {} frames\n", played->won ? "win" : "loss", played->reason,
                           played->gameSeconds, played->frames);
  std::cout.flush();
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  bool printEvents = false;
  long traceFrames = 0;
  std::vector<std::string> args;
  std::string replayPath;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--trace" && i + 1 < argc) {
      traceFrames = std::atol(argv[++i]);
    } else if (std::string(argv[i]) == "--events") {
      printEvents = true;
    } else if (std::string(argv[i]) == "--replay" && i + 1 < argc) {
      replayPath = argv[++i];
    } else {
      args.emplace_back(argv[i]);
    }
  }
  if (!replayPath.empty()) {
    engine::Log::SetConsoleEnabled(false);
    return PlayReplay(replayPath, printEvents);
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
  // Of every match's event log, so two builds (native, wasm, other flags) show at a glance
  // whether they played the same matches.
  std::uint64_t digest = 0xcbf29ce484222325ULL;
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
    for (const std::string& line : session.engine().events().lines()) {
      for (const char c : line) digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
      digest = (digest ^ '\n') * 0x100000001b3ULL;
    }
    printCaptured();
    session.engine().events().ClearCapture();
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
