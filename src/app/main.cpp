// whirl: the game's entry point. Windowed play when a display is there, headless matches
// (for tests, balancing and measuring) otherwise.
#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/graphics/GraphicsQuality.h"
#include "engine/prefs/Preferences.h"
#include "game/arena/ArenaLoader.h"
#include "game/arena/Looks.h"
#include "game/services/DesktopSdks.h"
#include "game/services/ServiceSettings.h"
#include "game/sim/GameSession.h"
#include "game/sim/ReplayCodec.h"
#include "game/sim/ReplayPlayer.h"
#include "game/sim/ReplayRecorder.h"

#ifdef WHIRL_HAS_RENDER
#include "app/GameLoop.h"
#include "app/WindowedGame.h"
#endif

namespace {

// A line for whoever ran the game, on stderr; what went to stdout before it comes out first.
template <typename... Args>
void Complain(fmt::format_string<Args...> format, Args&&... args) {
  std::fflush(stdout);
  fmt::print(stderr, format, std::forward<Args>(args)...);
}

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
  bool stats = false;
  std::string quality;
  int matches = 1;
  bool pressUnlock = false;
  bool verbose = false;
  int windowWidth = 0;  // 0: the game picks (the last size, or one fitting the display)
  int windowHeight = 0;
  std::string record;  // keep the matches as replays here
  std::string replay;  // play this replay instead
};

const char* kUsage = R"(Whirl Arena — spin, grow, and be the last one standing.

Usage: whirl [options]

  --headless            play without a window: the autopilot steers the hero and the
                        result of each match is printed (also what happens when there
                        is no display); progress goes to a throw-away store unless
                        --prefs names one
  --matches K           play K matches in a row (headless; 1 to 1000000, default 1)
  --seed N              random seed, 0 to 18446744073709551615 (default: random, printed)
  --arena FILE          arena file to play (default: the shipped meadow)
  --check-arena FILE    validate an arena file and exit (non-zero when it is bad)
  --prefs PATH          progress file (default: $XDG_DATA_HOME/whirl-arena/prefs.sqlite3
                        in a window, a throw-away one headless)
  --events FILE         write the game's event log (JSON Lines) to FILE
  --speed               report simulated seconds per real second (headless)
  --screenshot FILE     render FILE (PNG) after --frames N frames and exit (window layer)
  --frames N            frames before the screenshot (1 to 1000000, default 180)
  --window WxH          window size in points, e.g. 1280x720 (default: the last size, or
                        portrait fitted to the display)
  --quality TIER        low, medium, high or auto (default: auto, or $WHIRL_QUALITY)
  --record FILE         keep the match as a replay in FILE (more matches: FILE, then
                        FILE's name with -2, -3, ... before its extension)
  --replay FILE         play a replay (headless or in the window; it steers alone, and
                        progress is never touched)
  --stats               at exit, print draw calls and frame times as one JSON line
  --press-unlock        with --screenshot: buy a hero card once the menu is up
  --verbose             also print the game's info lines (its running commentary; the
                        event log keeps them either way)
  --help                this text

A window needs a display (DISPLAY or WAYLAND_DISPLAY, or a driver in SDL_VIDEODRIVER);
without one the game plays headless, and --screenshot draws off screen.
)";

// The most matches or frames one run takes.
constexpr long long kMaxCount = 1000000;

// The whole unsigned 64-bit range, digits only (no sign, no spaces, no "0x").
bool ParseSeed(const std::string& s, std::uint64_t& out) {
  if (s.empty()) return false;
  // from_chars stops at the first character that does not fit, so the end is compared too: "12x"
  // yields 12 but leaves the end at the x and is refused. A minus sign or a number past 64 bits
  // comes back as an error.
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out, 10);
  return error == std::errc() && end == s.data() + s.size();
}

// stoll throws on text without a number and on overflow, and both become false here. Unlike
// ParseSeed it accepts leading spaces and a sign. The output may be written even on failure ("7x"
// sets 7, then returns false), so callers test the result before they use it.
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
    // The option's value, or one line saying what is wrong with it (`takes` says what it wants).
    auto value = [&](const char* name, const std::string& takes = "") -> std::optional<std::string> {
      const std::string wants = takes.empty() ? "" : " (" + takes + ")";
      if (i + 1 >= argc) {
        Complain("whirl: {} needs a value{}\n", name, wants);
        return std::nullopt;
      }
      // An empty value is a mistake (an unset shell variable), never "use the default".
      if (argv[i + 1][0] == '\0') {
        Complain("whirl: {} needs a value, got an empty one{}\n", name, wants);
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    // A value that is there but wrong: one line saying what the option takes.
    auto refuse = [&](const std::string& takes) -> std::optional<Options> {
      Complain("whirl: {} takes {}\n", a, takes);
      return std::nullopt;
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
    } else if (a == "--stats") {
      o.stats = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--seed") {
      const std::string takes = "a whole number from 0 to " + std::to_string(std::numeric_limits<std::uint64_t>::max());
      auto v = value("--seed", takes);
      if (!v) return std::nullopt;
      std::uint64_t seed = 0;
      if (!ParseSeed(*v, seed)) return refuse(takes);
      o.seed = seed;
    } else if (a == "--matches" || a == "--frames") {
      const std::string takes = fmt::format("a whole number from 1 to {}", kMaxCount);
      auto v = value(a.c_str(), takes);
      if (!v) return std::nullopt;
      if (!ParseInt(*v, n) || n < 1 || n > kMaxCount) return refuse(takes);
      (a == "--matches" ? o.matches : o.frames) = static_cast<int>(n);
    } else if (a == "--window") {
      const std::string takes = "a size like 720x1280 (64 to 16384 each way)";
      auto v = value("--window", takes);
      if (!v) return std::nullopt;
      const std::size_t x = v->find('x');
      long long w = 0, h = 0;
      if (x == std::string::npos || !ParseInt(v->substr(0, x), w) || !ParseInt(v->substr(x + 1), h) || w < 64 ||
          h < 64 || w > 16384 || h > 16384) {
        return refuse(takes);
      }
      o.windowWidth = static_cast<int>(w);
      o.windowHeight = static_cast<int>(h);
    } else if (a == "--quality") {
      const std::string takes = "low, medium, high or auto";
      auto v = value("--quality", takes);
      if (!v) return std::nullopt;
      std::optional<engine::QualityTier> tier;
      if (!engine::GraphicsQuality::Parse(*v, tier)) return refuse(takes);
      o.quality = *v;
    } else if (a == "--press-unlock") {
      o.pressUnlock = true;
    } else if (a == "--prefs" || a == "--events" || a == "--arena" || a == "--check-arena" || a == "--screenshot" ||
               a == "--record" || a == "--replay") {
      auto v = value(a.c_str());
      if (!v) return std::nullopt;
      if (a == "--record") o.record = *v;
      if (a == "--replay") o.replay = *v;
      if (a == "--prefs") o.prefs = *v;
      if (a == "--events") o.events = *v;
      if (a == "--arena") o.arena = *v;
      if (a == "--check-arena") o.checkArena = *v;
      if (a == "--screenshot") o.screenshot = *v;
    } else {
      Complain("whirl: unknown option {} (see --help)\n", a);
      return std::nullopt;
    }
  }
  // A replay brings its own seed, progress and single match, and records nothing.
  if (!o.replay.empty()) {
    const char* clash = !o.record.empty() ? "--record" : o.seed ? "--seed" : !o.prefs.empty() ? "--prefs"
                        : o.matches != 1 ? "--matches" : o.pressUnlock ? "--press-unlock" : nullptr;
    if (clash) {
      Complain("whirl: --replay plays one kept match with its own seed and progress; leave out {}\n", clash);
      return std::nullopt;
    }
  }
  // A screenshot is of the window: a headless run would exit without one and without a word.
  if (o.headless && !o.screenshot.empty()) {
    Complain("whirl: --screenshot needs a window; leave out --headless\n");
    return std::nullopt;
  }
  return o;
}

// The analytics and social SDKs: desktop stand-ins that record their calls next to the
// preferences, or nothing when the settings switch them off or cannot be read.
void InstallServices(const std::filesystem::path& preferencesFile) {
  auto services = game::ServiceSettings::LoadFile(game::ServiceSettings::DefaultPath());
  if (!services.ok()) {
    Complain("whirl: {}; analytics and social SDKs stay off\n", services.error);
    return;
  }
  game::InstallDesktopSdks(*services.settings, game::SdkEventFile::NextTo(preferencesFile));
}

// Where the progress of this run went, for the lines that report coins.
std::string SavedNote(const Options& o, engine::Preferences& prefs) {
  if (!prefs.saving()) return " (progress not saved)";
  return o.prefs.empty() ? " (a trial: progress not kept without --prefs)" : "";
}

// The event log's first write failure, reported as the run's error.
bool EventsFailed(const Options& o, engine::EventLog& events) {
  if (o.events.empty() || events.writeError().empty()) return false;
  Complain("whirl: cannot write the event log to {} ({})\n", o.events, events.writeError());
  return true;
}

// Where match `match` of a run is kept: FILE for the first, FILE's name with -N before its
// extension for the others (run.replay, run-2.replay, ...).
std::filesystem::path ReplayPath(const std::string& file, int match) {
  if (match <= 1) return file;
  std::filesystem::path p(file);
  return p.parent_path() / (p.stem().string() + "-" + std::to_string(match) + p.extension().string());
}

// One line for a played match, the same for a live match and a replay.
std::string MatchLine(const std::string& label, const game::MatchSummary& r, const std::string& note) {
  return fmt::format("{}: {} ({}) after {:.1f} s, {} kills, coins {:+d} -> {}{}\n", label, r.won ? "WIN" : "LOSS",
                     r.reason, r.gameSeconds, r.heroKills, r.coinsDelta, r.coinsAfter, note);
}

int RunReplay(const Options& o, game::SessionOptions session) {
  if (!o.verbose) engine::Log::SetConsoleEnabled(false);
  const std::optional<game::ReplayOutcome> recorded = session.replay->outcome;
  const std::size_t frames = session.replay->frames.size();
  game::GameSession game(std::move(session));
  if (EventsFailed(o, game.engine().events())) return 1;
  game.Boot();
  std::string problem;
  const auto played = game.PlayReplay(&problem);
  if (!played) {
    if (!recorded && game.player() && game.player()->problem().empty()) {
      fmt::print("replay: {} frames played; the recording stopped before the match ended\n", frames);
    } else {
      Complain("whirl: the replay did not play out as recorded: {}\n", problem);
      return 1;
    }
  } else {
    std::fputs(MatchLine("replay", *played, " (a replay: progress not kept)").c_str(), stdout);
    const game::ReplayOutcome now{played->won, played->reason, played->coinsDelta, played->coinsAfter};
    if (recorded && !(now == *recorded)) {
      Complain(
          "whirl: the replay played out otherwise than it was recorded: recorded {} ({}), coins {:+d} -> {}\n",
          recorded->won ? "WIN" : "LOSS", recorded->reason, recorded->coinsDelta, recorded->coinsAfter);
      return 1;
    }
  }
  game.engine().Quit();
  if (!game.engine().events().Flush() && EventsFailed(o, game.engine().events())) return 1;
  return 0;
}

int RunHeadless(const Options& o, game::SessionOptions session, const std::shared_ptr<bool>& failed) {
  session.autopilot = true;
  // The result lines are the output; the game's own lines go to the event log (and with
  // --verbose to stderr too).
  if (!o.verbose) engine::Log::SetConsoleEnabled(false);
  bool& replayFailed = *failed;
  game::GameSession game(std::move(session));
  if (EventsFailed(o, game.engine().events())) return 1;
  engine::Preferences& prefs = game.engine().preferences();
  const auto started = std::chrono::steady_clock::now();
  game.Boot();
  if (!game.RunUntilArena()) {
    Complain("whirl: the arena scene never opened\n");
    return 1;
  }
  int wins = 0, losses = 0;
  double totalSeconds = 0.0, totalKills = 0.0;
  std::vector<std::string> reasons;
  int coins = 0;
  for (int m = 0; m < o.matches; ++m) {
    if (m > 0 && !game.NextMatch()) {
      Complain("whirl: the next match did not open\n");
      return 1;
    }
    auto result = game.PlayMatch();
    if (!result) {
      Complain("whirl: the match ended without an outcome\n");
      return 1;
    }
    (result->won ? wins : losses) += 1;
    totalSeconds += result->gameSeconds;
    totalKills += result->heroKills;
    coins = result->coinsAfter;
    reasons.push_back(result->reason);
    std::fputs(MatchLine(fmt::format("match {}", result->match), *result, SavedNote(o, prefs)).c_str(), stdout);
    if (EventsFailed(o, game.engine().events())) return 1;
    if (replayFailed) return 1;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (o.matches > 1) {
    int byHero = 0, byLast = 0, byTimer = 0;
    for (auto& r : reasons) (r == "hero_died" ? byHero : r == "last_standing" ? byLast : byTimer) += 1;
    fmt::print(
        "summary: {} matches, {} wins, {} losses (hero died {}, last standing {}, timer {}), mean kills {:.2f}, "
        "mean length {:.1f} s, coins {}{}\n",
        o.matches, wins, losses, byHero, byLast, byTimer, totalKills / o.matches, totalSeconds / o.matches, coins,
        SavedNote(o, prefs));
  }
  if (o.speed) {
    fmt::print("speed: {:.1f} simulated seconds per real second ({:.2f} s real)\n",
               wall > 0 ? totalSeconds / wall : 0.0, wall);
  }
  if (game.recorder()) game.recorder()->Finish();
  if (replayFailed) return 1;
  // Quitting flushes progress and the last events; only then is it known whether both got out.
  game.engine().Quit();
  if (!prefs.saving()) Complain("whirl: progress of this run was not saved: {}\n", prefs.lastError());
  if (!game.engine().events().Flush() && EventsFailed(o, game.engine().events())) return 1;
  return 0;
}

// A --prefs path must be a progress file or nothing yet; anything else is the player's own.
bool PrefsPathUsable(const std::string& path) {
  std::error_code ec;
  const auto type = std::filesystem::status(path, ec).type();
  const auto link = std::filesystem::symlink_status(path, ec).type();
  if (type == std::filesystem::file_type::regular) return true;
  if (type == std::filesystem::file_type::not_found && link == std::filesystem::file_type::not_found) return true;
  const char* kind = type == std::filesystem::file_type::directory ? "a folder"
                     : link == std::filesystem::file_type::symlink && type == std::filesystem::file_type::not_found
                         ? "a symbolic link to nothing"
                         : "not a regular file";
  Complain("whirl: --prefs {} is {}; give the path of a progress file (it is created when missing)\n", path,
             kind);
  return false;
}

// Whether a window has anywhere to go: a display, or a video driver the caller chose (offscreen).
bool DisplayAround() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    if (const char* value = std::getenv(name); value && *value) return true;
  }
  return false;
#else
  return true;  // the browser's canvas, or a desktop whose windows need no variable
#endif
}

// A progress store for one headless run, so trying things never spends or earns the player's
// coins; removed with everything the run wrote next to it.
class ThrowAwayStore {
 public:
  ThrowAwayStore() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "whirl-trial-XXXXXX").string();
    if (ec) pattern = "/tmp/whirl-trial-XXXXXX";
    if (mkdtemp(pattern.data())) _dir = pattern;
  }
  ~ThrowAwayStore() {
    std::error_code ec;
    if (!_dir.empty()) std::filesystem::remove_all(_dir, ec);
  }
  ThrowAwayStore(const ThrowAwayStore&) = delete;
  ThrowAwayStore& operator=(const ThrowAwayStore&) = delete;
  bool ok() const { return !_dir.empty(); }
  std::filesystem::path file() const { return _dir / "prefs.sqlite3"; }

 private:
  std::filesystem::path _dir;
};

}  // namespace

int main(int argc, char** argv) {
  // Numbers on screen (the leaderboard's sizes) use the player's decimal separator.
  std::setlocale(LC_NUMERIC, "");
  auto parsed = Parse(argc, argv);
  if (!parsed) return 2;
  Options o = *parsed;
  if (o.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!o.checkArena.empty()) {
    auto result = game::ArenaLoader::LoadFile(o.checkArena);
    if (!result.ok()) {
      Complain("whirl: {}\n", result.error);
      return 1;
    }
    fmt::print("{}: ok ({})\n", o.checkArena, result.data->name);
    return 0;
  }
  if (o.hasWindowProbe) {
#ifdef WHIRL_HAS_RENDER
    return app::CanOpenWindow() ? 0 : 1;
#else
    return 1;
#endif
  }

  if (o.verbose) engine::Log::SetConsoleLevel(engine::Log::Level::Info);
  // Everything that can be wrong with the command comes out before the game starts.
  if (!o.prefs.empty() && !PrefsPathUsable(o.prefs)) return 2;
  std::string arenaBytes;
#ifdef __EMSCRIPTEN__
  // The page's arena comes from its own package, built from the file the native tests judge in full.
  const auto checks = o.arena.empty() ? game::ArenaLoader::Checks::NoPlayability : game::ArenaLoader::Checks::All;
#else
  const auto checks = game::ArenaLoader::Checks::All;
#endif
  auto arena = game::ArenaLoader::LoadFile(
      o.arena.empty() ? game::ArenaLoader::DefaultArenaPath() : std::filesystem::path(o.arena), &arenaBytes, checks);
  if (!arena.ok()) {
    Complain("whirl: {}\n", arena.error);
    return 1;
  }
  // A window would open nowhere and wait there for a player who cannot see it. A screenshot
  // needs no display: the window layer draws it off screen.
  if (!o.headless && o.screenshot.empty() && !DisplayAround()) {
    Complain("whirl: no display: playing headless (use --headless to say so, or --screenshot FILE for a "
               "picture drawn off screen)\n");
    o.headless = true;
  }

  const std::uint64_t arenaHash = game::ReplayCodec::ArenaHash(arenaBytes);
  std::optional<game::Replay> replay;
  if (!o.replay.empty()) {
    game::ReplayExpectations expect;
    expect.gameVersion = game::ReplayCodec::GameVersion();
    expect.arenaHash = arenaHash;
    expect.cardCount = game::kHeroLookCount;
    auto read = game::ReplayCodec::ReadFile(o.replay, expect);
    if (!read.ok()) {
      Complain("whirl: {}\n", read.error);
      return 1;
    }
    replay = std::move(read.replay);
  }
  // A --record path that cannot take a file says so now, not after the match.
  if (!o.record.empty()) {
    std::error_code ec;
    const auto type = std::filesystem::status(o.record, ec).type();
    const std::filesystem::path folder = std::filesystem::path(o.record).parent_path();
    if (type == std::filesystem::file_type::directory) {
      Complain("whirl: --record {} is a folder; give the path of a replay file\n", o.record);
      return 2;
    }
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
      Complain("whirl: --record {}: there is no folder {}\n", o.record, folder.string());
      return 2;
    }
  }

  std::optional<ThrowAwayStore> trial;
  // A replay plays in memory; the SDK stand-ins it starts write their calls beside a throw-away store.
  if ((o.headless && o.prefs.empty()) || replay) {
    trial.emplace();
    if (!trial->ok()) {
      Complain("whirl: cannot make a throw-away progress store in the temporary folder ($TMPDIR or /tmp); "
                 "give one with --prefs PATH\n");
      return 1;
    }
  }

  game::SessionOptions session;
  if (!o.seed) {
    std::random_device rd;
    o.seed = (static_cast<std::uint64_t>(rd()) << 32 | rd()) % 1000000000ull;
  }
  session.seed = replay ? replay->seed : *o.seed;
  fmt::print("seed {}\n", session.seed);
  session.preferencesPath = trial              ? trial->file()
                            : o.prefs.empty() ? engine::Preferences::DefaultPath()
                                              : std::filesystem::path(o.prefs);
  session.eventsPath = o.events;
  InstallServices(session.preferencesPath);
  session.arena = *arena.data;
  session.arenaHash = arenaHash;
  session.record = !o.record.empty();
  session.replay = std::move(replay);

  // Each match kept goes to its file as it closes; the first that cannot be written fails the run.
  auto replayFailed = std::make_shared<bool>(false);
  if (session.record) {
    session.onReplayKept = [file = o.record, replayFailed](const game::Replay& kept, int match) {
      if (*replayFailed) return;
      const std::filesystem::path path = ReplayPath(file, match);
      if (std::string error = game::ReplayCodec::WriteFile(path, kept); !error.empty()) {
        Complain("whirl: --record {}: {}\n", path.string(), error);
        *replayFailed = true;
      }
    };
  }
  if (o.headless) {
    return session.replay ? RunReplay(o, std::move(session)) : RunHeadless(o, std::move(session), replayFailed);
  }
#ifdef WHIRL_HAS_RENDER
  render::WindowOptions window;
  window.screenshot = o.screenshot;
  window.frames = o.frames;
  window.remember = o.windowWidth == 0;  // a size asked for is used once, not stored
  if (o.windowWidth > 0) {
    window.width = o.windowWidth;
    window.height = o.windowHeight;
  }
  window.stats = o.stats;
  window.quality = o.quality;
  if (const char* env = std::getenv("WHIRL_QUALITY"); window.quality.empty() && env) window.quality = env;
  // The card-row screenshot drives the desktop loop itself.
  const int status = o.pressUnlock ? app::RunWindowed(std::move(session), window, true)
                                   : app::RunGameLoop(std::move(session), window);
  return status == 0 && *replayFailed ? 1 : status;
#else
  Complain("whirl: built without the window layer; use --headless\n");
  return 1;
#endif
}
