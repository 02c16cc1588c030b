// whirl: the game's entry point. Windowed play when a display is there, headless matches
// (for tests, balancing and measuring) otherwise.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"
#include "game/arena/ArenaLoader.h"
#include "game/services/DesktopSdks.h"
#include "game/services/ServiceSettings.h"
#include "game/sim/GameSession.h"

#ifdef WHIRL_HAS_RENDER
#include "app/WindowedGame.h"
#endif

namespace {

struct Options {
  bool headless = false;
  bool help = false;
  bool hasWindowProbe = false;
  bool speed = false;
  std::optional<std::uint64_t> seed;
  std::string prefs;
  std::string events;
  std::string arena;
  std::string checkArena;
  std::string screenshot;
  int frames = 180;
  int matches = 1;
  int windowWidth = 0;  // 0: the game picks (the last size, or one fitting the display)
  int windowHeight = 0;
};

const char* kUsage = R"(Whirl Arena — spin, grow, and be the last one standing.

Usage: whirl [options]

  --headless            play without a window: the autopilot steers the hero and the
                        result of each match is printed
  --matches K           play K matches in a row (headless; default 1)
  --seed N              random seed (default: random, printed)
  --arena FILE          arena file to play (default: the shipped meadow)
  --check-arena FILE    validate an arena file and exit (non-zero when it is bad)
  --prefs PATH          progress file (default: $XDG_DATA_HOME/whirl-arena/prefs.sqlite3)
  --events FILE         write the game's event log (JSON Lines) to FILE
  --speed               report simulated seconds per real second (headless)
  --screenshot FILE     render FILE (PNG) after --frames N frames and exit (window layer)
  --frames N            frames before the screenshot (default 180)
  --window WxH          window size in points, e.g. 1280x720 (default: the last size, or
                        portrait fitted to the display)
  --help                this text
)";

bool ParseInt(const std::string& s, long long& out) {
  try {
    std::size_t used = 0;
    out = std::stoll(s, &used, 10);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

std::optional<Options> Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= argc) {
        std::cerr << "whirl: " << name << " needs a value\n";
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    long long n = 0;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--has-window") {
      o.hasWindowProbe = true;
    } else if (a == "--speed") {
      o.speed = true;
    } else if (a == "--seed") {
      auto v = value("--seed");
      if (!v || !ParseInt(*v, n) || n < 0) {
        std::cerr << "whirl: --seed takes a whole number of 0 or more\n";
        return std::nullopt;
      }
      o.seed = static_cast<std::uint64_t>(n);
    } else if (a == "--matches") {
      auto v = value("--matches");
      if (!v || !ParseInt(*v, n) || n < 1 || n > 1000000) {
        std::cerr << "whirl: --matches takes a whole number from 1 up\n";
        return std::nullopt;
      }
      o.matches = static_cast<int>(n);
    } else if (a == "--frames") {
      auto v = value("--frames");
      if (!v || !ParseInt(*v, n) || n < 1 || n > 1000000) {
        std::cerr << "whirl: --frames takes a whole number from 1 up\n";
        return std::nullopt;
      }
      o.frames = static_cast<int>(n);
    } else if (a == "--window") {
      auto v = value("--window");
      const std::size_t x = v ? v->find('x') : std::string::npos;
      long long w = 0, h = 0;
      if (x == std::string::npos || !ParseInt(v->substr(0, x), w) || !ParseInt(v->substr(x + 1), h) || w < 64 ||
          h < 64 || w > 16384 || h > 16384) {
        std::cerr << "whirl: --window takes a size like 720x1280 (64 to 16384 each way)\n";
        return std::nullopt;
      }
      o.windowWidth = static_cast<int>(w);
      o.windowHeight = static_cast<int>(h);
    } else if (a == "--prefs" || a == "--events" || a == "--arena" || a == "--check-arena" || a == "--screenshot") {
      auto v = value(a.c_str());
      if (!v) return std::nullopt;
      if (a == "--prefs") o.prefs = *v;
      if (a == "--events") o.events = *v;
      if (a == "--arena") o.arena = *v;
      if (a == "--check-arena") o.checkArena = *v;
      if (a == "--screenshot") o.screenshot = *v;
    } else {
      std::cerr << "whirl: unknown option " << a << " (see --help)\n";
      return std::nullopt;
    }
  }
  return o;
}

// The analytics and social SDKs: desktop stand-ins that record their calls next to the
// preferences, or nothing when the settings switch them off or cannot be read.
void InstallServices(const std::filesystem::path& preferencesFile) {
  auto services = game::ServiceSettings::LoadFile(game::ServiceSettings::DefaultPath());
  if (!services.ok()) {
    std::cerr << "whirl: " << services.error << "; analytics and social SDKs stay off\n";
    return;
  }
  game::InstallDesktopSdks(*services.settings, game::SdkEventFile::NextTo(preferencesFile));
}

int RunHeadless(const Options& o, game::SessionOptions session) {
  session.autopilot = true;
  engine::Log::SetConsoleEnabled(false);
  game::GameSession game(std::move(session));
  const auto started = std::chrono::steady_clock::now();
  game.Boot();
  if (!game.RunUntilArena()) {
    std::cerr << "whirl: the arena scene never opened\n";
    return 1;
  }
  int wins = 0, losses = 0;
  double totalSeconds = 0.0, totalKills = 0.0;
  std::vector<std::string> reasons;
  int coins = 0;
  for (int m = 0; m < o.matches; ++m) {
    if (m > 0 && !game.NextMatch()) {
      std::cerr << "whirl: the next match did not open\n";
      return 1;
    }
    auto result = game.PlayMatch();
    if (!result) {
      std::cerr << "whirl: the match ended without an outcome\n";
      return 1;
    }
    (result->won ? wins : losses) += 1;
    totalSeconds += result->gameSeconds;
    totalKills += result->heroKills;
    coins = result->coinsAfter;
    reasons.push_back(result->reason);
    std::cout << fmt::format("match {}: {} ({}) after {:.1f} s, {} kills, coins {:+d} -> {}\n", result->match,
                             result->won ? "WIN" : "LOSS", result->reason, result->gameSeconds, result->heroKills,
                             result->coinsDelta, result->coinsAfter);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (o.matches > 1) {
    int byHero = 0, byLast = 0, byTimer = 0;
    for (auto& r : reasons) (r == "hero_died" ? byHero : r == "last_standing" ? byLast : byTimer) += 1;
    std::cout << fmt::format(
        "summary: {} matches, {} wins, {} losses (hero died {}, last standing {}, timer {}), mean kills {:.2f}, "
        "mean length {:.1f} s, coins {}\n",
        o.matches, wins, losses, byHero, byLast, byTimer, totalKills / o.matches, totalSeconds / o.matches, coins);
  }
  if (o.speed) {
    std::cout << fmt::format("speed: {:.1f} simulated seconds per real second ({:.2f} s real)\n",
                             wall > 0 ? totalSeconds / wall : 0.0, wall);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Numbers on screen (the leaderboard's sizes) use the player's decimal separator.
  std::setlocale(LC_NUMERIC, "");
  auto parsed = Parse(argc, argv);
  if (!parsed) return 2;
  Options o = *parsed;
  if (o.help) {
    std::cout << kUsage;
    return 0;
  }
  if (!o.checkArena.empty()) {
    auto result = game::ArenaLoader::LoadFile(o.checkArena);
    if (!result.ok()) {
      std::cerr << result.error << "\n";
      return 1;
    }
    std::cout << o.checkArena << ": ok (" << result.data->name << ")\n";
    return 0;
  }
  if (o.hasWindowProbe) {
#ifdef WHIRL_HAS_RENDER
    return app::CanOpenWindow() ? 0 : 1;
#else
    return 1;
#endif
  }

  game::SessionOptions session;
  if (!o.seed) {
    std::random_device rd;
    o.seed = (static_cast<std::uint64_t>(rd()) << 32 | rd()) % 1000000000ull;
  }
  session.seed = *o.seed;
  std::cout << "seed " << session.seed << "\n";
  session.preferencesPath = o.prefs.empty() ? engine::Preferences::DefaultPath() : std::filesystem::path(o.prefs);
  session.eventsPath = o.events;
  InstallServices(session.preferencesPath);
  auto arena = game::ArenaLoader::LoadFile(o.arena.empty() ? game::ArenaLoader::DefaultArenaPath()
                                                            : std::filesystem::path(o.arena));
  if (!arena.ok()) {
    std::cerr << arena.error << "\n";
    return 1;
  }
  session.arena = *arena.data;

  if (o.headless) return RunHeadless(o, std::move(session));
#ifdef WHIRL_HAS_RENDER
  render::WindowOptions window;
  window.screenshot = o.screenshot;
  window.frames = o.frames;
  window.remember = o.windowWidth == 0;  // a size asked for is used once, not stored
  if (o.windowWidth > 0) {
    window.width = o.windowWidth;
    window.height = o.windowHeight;
  }
  return app::RunWindowed(std::move(session), window);
#else
  std::cerr << "whirl: built without the window layer; use --headless\n";
  return 1;
#endif
}
