// The whirl executable as a player or a script runs it: bad flags, files it cannot write, a
// store it cannot use, two copies at once. Each case runs the real binary in a child process.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"
#include "game/support/GameTestSupport.h"
#include "game/support/MatchLines.h"
#include "game/sim/ReplayCodec.h"

namespace {

namespace fs = std::filesystem;

// WHIRL_BINARY_DIR comes from the build, so the tests run the whirl just built and not one found
// on PATH. It is a full path, which execv() needs because it does no PATH search.
const fs::path kWhirl = fs::path(WHIRL_BINARY_DIR) / "src" / "app" / "whirl";

// Binary mode keeps every byte as written, which the replay tests rely on when they cut or extend
// a recording. A file that cannot be opened reads as an empty string, with no error raised.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Outcome {
  // Stays -1 unless the child ended by itself with an exit status, so a timeout and a death by
  // signal both show as -1.
  int exit = -1;
  std::string out, err;
};

// A started child; Wait() collects what it printed.
class Child {
 public:
  // Starts the binary at once and returns without waiting. The output files are dir/name.out and
  // dir/name.err, truncated at the start: children running at the same time need different names,
  // while a name can be reused once the earlier child has been waited for.
  Child(const fs::path& dir, const std::string& name, std::vector<std::string> args,
        std::map<std::string, std::string> env = {}, std::optional<rlim_t> fileSizeLimit = std::nullopt)
      : _out(dir / (name + ".out")), _err(dir / (name + ".err")) {
    // Empties the stdio buffers before the process is doubled, so the child does not carry a copy
    // of the test's pending output.
    std::fflush(nullptr);
    _pid = fork();
    // The parent leaves here with the child's pid. What follows runs in the child and ends in
    // execv() or _exit(), so the child never gets back into the test code.
    if (_pid != 0) return;
    // Files rather than pipes: the parent does not read while it waits, and a child that prints a
    // lot would block on a full pipe. Separate files let a test judge stdout and stderr on their
    // own.
    const int out = open(_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    // An empty value unsets the variable (a machine without a display has no DISPLAY at all).
    for (const auto& [key, value] : env) value.empty() ? unsetenv(key.c_str()) : setenv(key.c_str(), value.c_str(), 1);
    // Both an ignored signal and a resource limit survive execv(), so setting them here is enough
    // for the game. Without the ignore, the default action of SIGXFSZ would kill the process
    // before it could report the failed write.
    if (fileSizeLimit) {
      signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail with EFBIG, as on a full disk
      const rlimit limit{*fileSizeLimit, *fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // execv() wants a null-terminated array of char*, with the program's own path first by
    // convention. The pointers refer into kWhirl and args, so args must not change between here
    // and the call.
    std::vector<char*> argv{const_cast<char*>(kWhirl.c_str())};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(kWhirl.c_str(), argv.data());
    // Reached only when execv() fails. 127 is the shell's code for a command it cannot find,
    // distinct from the 0, 1 and 2 the tests expect of the game. _exit() skips the exit handlers
    // and buffers inherited from the test process.
    _exit(127);
  }
  // A child still running after `seconds` is killed and reported as exit -1 (it would have
  // waited for ever, as a window nobody sees does).
  Outcome Wait(int seconds = 240) {
    Outcome run;
    int status = 0;
    pid_t done = 0;
    // waitpid() with WNOHANG returns 0 while the child still runs, so this looks ten times a
    // second. The default 240 seconds allows 240 * 10 = 2400 sleeps of 0.1 s, or four minutes, and
    // a child that ends sooner is noticed within about a tenth of a second.
    for (int tenths = 0; (done = waitpid(_pid, &status, WNOHANG)) == 0 && tenths < seconds * 10; ++tenths) usleep(100000);
    if (done == 0) {
      // SIGKILL cannot be caught or ignored, so the blocking wait after it ends soon and leaves no
      // zombie behind.
      kill(_pid, SIGKILL);
      waitpid(_pid, &status, 0);
    } else if (done == _pid && WIFEXITED(status)) {
      // A crash fails the WIFEXITED test and leaves exit at -1, so a test expecting a particular
      // code fails on it too.
      run.exit = WEXITSTATUS(status);
    }
    // Read only after the child is gone, so the files hold all it managed to print, including what
    // came before a kill.
    run.out = ReadAll(_out);
    run.err = ReadAll(_err);
    return run;
  }

 private:
  fs::path _out, _err;
  pid_t _pid = -1;
};

// Runs one child to its end before returning, which is why the fixed name "run" can serve call
// after call in the same dir. emplace() adds XDG_DATA_HOME only if the caller's env lacks it, so a
// test can still choose its own.
Outcome Whirl(const game::test::TempDir& dir, std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
  // A run never touches the player's own progress.
  env.emplace("XDG_DATA_HOME", dir.File("xdg").string());
  return Child(dir.path(), "run", std::move(args), env).Wait();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Splits at '\n' and drops the newlines. A final newline adds no empty entry, so "a\nb\n" and
// "a\nb" both give two lines, and empty text gives none; blank lines in the middle are kept. Tests
// count on this when they ask for exactly one line on stderr.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    // Without a further newline find() gives npos, and min() turns that into the end of the text.
    // For "ab" end is 2, the piece is "ab", and at becomes 3, which stops the loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// No display and no video driver: what a server, a container or an ssh session without X has.
const std::map<std::string, std::string> kNoDisplay{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}};

TEST(CommandLine, EmptyValuesAreErrorsNotDefaults) {
  game::test::TempDir dir;
  for (const char* flag : {"--check-arena", "--prefs", "--arena", "--events", "--screenshot", "--seed", "--matches",
                           "--frames", "--window", "--quality", "--record", "--replay"}) {
    // An empty value (an unset shell variable) and none at all (the last word of the line).
    for (const bool empty : {true, false}) {
      SCOPED_TRACE(std::string(flag) + (empty ? " \"\"" : " at the end"));
      std::vector<std::string> args{"--headless", flag};
      // Without this the flag stays the last word, and the parser has nothing after it to take as
      // a value.
      if (empty) args.emplace_back("");
      const Outcome run = Whirl(dir, args);
      EXPECT_EQ(run.exit, 2);
      const std::string said = std::string("whirl: ") + flag + (empty ? " needs a value, got an empty one" : " needs a value");
      // rfind(said, 0) can match only at position 0, so comparing it with 0 means "starts with".
      // The same idiom is used through the rest of the tests.
      EXPECT_EQ(run.err.rfind(said, 0), 0u) << run.err;
      EXPECT_EQ(Lines(run.err).size(), 1u) << "one line says it:\n" << run.err;
      EXPECT_FALSE(Contains(run.out, "match 1")) << "the game started";
    }
  }
}

TEST(CommandLine, AWrongValueIsOneLineSayingWhatTheOptionTakes) {
  game::test::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  // The numbers sit just outside the range where they can: 0 and 1000001 for a range of 1 to
  // 1000000. "10x10" is a well-formed size that fails only on the minimum of 64.
  const Case cases[] = {
      {{"--matches", "0"}, "whirl: --matches takes a whole number from 1 to 1000000"},
      {{"--matches", "1000001"}, "whirl: --matches takes a whole number from 1 to 1000000"},
      {{"--frames", "-3"}, "whirl: --frames takes a whole number from 1 to 1000000"},
      {{"--window", "10x10"}, "whirl: --window takes a size like 720x1280 (64 to 16384 each way)"},
      {{"--quality", "ultra"}, "whirl: --quality takes low, medium, high or auto"},
      {{"--seed", "x"}, "whirl: --seed takes a whole number from 0 to 18446744073709551615"},
      {{"--bogus"}, "whirl: unknown option --bogus (see --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args.back() : ""));
    std::vector<std::string> args{"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Whirl(dir, args);
    EXPECT_EQ(run.exit, 2);
    // The whole of stderr is compared, so a second line, a usage text or a log message would fail
    // the case as surely as a wrong wording.
    EXPECT_EQ(run.err, std::string(c.said) + "\n");
    EXPECT_EQ(run.out, "") << "nothing starts";
  }
}

TEST(CommandLine, ABadFileIsReportedBeforeTheGameStarts) {
  game::test::TempDir dir;
  // The stream is a temporary, closed at the end of the statement, so the cut-off JSON is on disk
  // before a child reads it.
  std::ofstream(dir.File("broken.json")) << "{ \"name\": ";
  struct Case {
    std::vector<std::string> args;
    std::string said;
    int exit;
  };
  // Exit 1 stands for a file that cannot be used, exit 2 for a command line that is itself wrong,
  // such as a folder given to --prefs. The expected texts are only beginnings: they stop where the
  // detailed reason starts.
  const Case cases[] = {
      {{"--headless", "--arena", "/nonexistent"}, "whirl: /nonexistent: cannot be read (", 1},
      // Not even the note that it would have played headless for want of a display.
      {{"--arena", "/nonexistent"}, "whirl: /nonexistent: cannot be read (", 1},
      {{"--headless", "--arena", dir.File("broken.json").string()}, "whirl: " + dir.File("broken.json").string() + ":", 1},
      {{"--check-arena", "/nonexistent"}, "whirl: /nonexistent: cannot be read (", 1},
      {{"--headless", "--prefs", dir.path().string()}, "whirl: --prefs " + dir.path().string() + " is a folder", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Outcome run = Whirl(dir, c.args, kNoDisplay);
    EXPECT_EQ(run.exit, c.exit);
    EXPECT_EQ(run.err.rfind(c.said, 0), 0u) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.out, "") << "no seed, no match: the command was wrong";
  }
}

TEST(CommandLine, WithoutADisplayTheGamePlaysHeadlessAndAScreenshotDrawsOffScreen) {
  game::test::TempDir dir;
  const std::string shot = dir.File("shot.png").string();
  struct Case {
    std::vector<std::string> args;
    const char* said;  // the first line on stderr
    bool plays;
  };
  const Case cases[] = {
      {{"--seed", "3"}, "whirl: no display: playing headless (use --headless to say so", true},
      {{"--seed", "3", "--window", "400x300"}, "whirl: no display: playing headless", true},
      {{"--seed", "3", "--screenshot", shot, "--frames", "2", "--prefs", dir.File("p.sqlite3").string()},
       "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Outcome run = Whirl(dir, c.args, kNoDisplay);
    EXPECT_EQ(run.exit, 0) << "(-1: still running after 4 minutes)\n" << run.err;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')).rfind(c.said, 0), 0u) << run.err;
    // The two checks are opposites: a case either plays a match and saves no picture, or saves the
    // picture and prints no match line. This catches a screenshot run that quietly falls back to
    // headless play.
    EXPECT_EQ(Contains(run.out, "match 1: "), c.plays) << run.out;
    EXPECT_EQ(Contains(run.err, "screenshot saved to " + shot), !c.plays) << run.err;
  }
  EXPECT_TRUE(fs::exists(shot));
}

TEST(CommandLine, HeadlessTrialsLeaveThePlayersProgressAlone) {
  game::test::TempDir dir;
  fs::create_directories(dir.File("tmp"));
  // Whirl() points XDG_DATA_HOME at dir/xdg, so this is where a child looks for the player's own
  // store. Seeding it elsewhere would make the checks for 350 coins pass without testing anything.
  const fs::path players = dir.File("xdg") / "whirl-arena" / "prefs.sqlite3";
  fs::create_directories(players.parent_path());
  {
    engine::Log::SetConsoleEnabled(false);
    // The enclosing block destroys this object before the first child starts, so the test does not
    // hold the store open while the game uses it.
    engine::Preferences prefs(players);
    prefs.SetInt("Coin", 350);
    engine::Log::SetConsoleEnabled(true);
  }
  struct Case {
    std::vector<std::string> args;
    // -1 is a marker, not an amount: it means the coins must differ from the 350 put in
    // beforehand.
    int coinsAfter;  // in the player's own store
    bool trialNoted;
  };
  // The order matters. The last case names the player's store with --prefs and changes its coins,
  // so a trial case placed after it would no longer find 350.
  const Case cases[] = {
      {{"--headless", "--seed", "3"}, 350, true},
      {{"--headless", "--seed", "3", "--matches", "2"}, 350, true},
      {{"--seed", "3"}, 350, true},  // headless for want of a display
      {{"--headless", "--seed", "3", "--prefs", players.string()}, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::map<std::string, std::string> env = kNoDisplay;
    // Temporary files go to a folder of the test's own, which starts empty. Anything a run leaves
    // there shows up in the is_empty() check, without noise from other programs using the system's
    // temporary folder.
    env["TMPDIR"] = dir.File("tmp").string();
    const Outcome run = Whirl(dir, c.args, env);
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(Contains(run.out, "(a trial: progress not kept without --prefs)"), c.trialNoted) << run.out;
    engine::Log::SetConsoleEnabled(false);
    // Opened anew for each case, after the child has ended, to read what is on disk. The temporary
    // closes at the end of the statement, before the next child starts.
    const int coins = engine::Preferences(players).GetInt("Coin");
    engine::Log::SetConsoleEnabled(true);
    if (c.coinsAfter >= 0) {
      EXPECT_EQ(coins, c.coinsAfter);
    } else {
      EXPECT_NE(coins, 350) << "a store given with --prefs keeps what the match earned";
    }
    EXPECT_TRUE(fs::is_empty(dir.File("tmp"))) << "the throw-away store is removed";
  }
}

TEST(CommandLine, TheTerminalShowsWhatMattersAndTheEventLogEverything) {
  game::test::TempDir dir;
  std::map<std::string, std::string> offscreen = kNoDisplay;
  offscreen["SDL_VIDEODRIVER"] = "offscreen";
  // A probe run: --has-window exits 0 only where a window can be had. Elsewhere the test is
  // skipped, since its screenshot run could not work.
  if (Whirl(dir, {"--has-window"}, offscreen).exit != 0) GTEST_SKIP() << "no window layer or no display here";
  // The game's running commentary: each fighter counted in, each sword bound to its pivot.
  const std::vector<std::string> chatter{"] 1\n", "] 7\n", "Sword follows SwordPivot"};
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "--verbose" : "quiet");
    const std::string shot = dir.File("shot.png").string();
    const std::string events = dir.File(verbose ? "verbose.jsonl" : "quiet.jsonl").string();
    // Enough frames for the loading screen to give way to the arena and its fighters.
    std::vector<std::string> args{"--screenshot", shot, "--frames", "140", "--seed", "3", "--prefs",
                                  dir.File("p.sqlite3").string(), "--events", events};
    if (verbose) args.emplace_back("--verbose");
    const Outcome run = Whirl(dir, args, offscreen);
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "screenshot saved to " + shot)) << run.err;
    // ALSA and OpenAL print such lines to stderr themselves when they find no sound device, past
    // the game's own log, so they have to be kept off the terminal separately, in the verbose run
    // as well.
    EXPECT_FALSE(Contains(run.err, "ALSA lib") || Contains(run.err, "AL lib:")) << run.err;
    // Comparing with verbose checks both directions: the quiet run must lack each line and the
    // verbose run must have it.
    for (const std::string& line : chatter) EXPECT_EQ(Contains(run.err, line), verbose) << line << "\n" << run.err;
    // The same lines are required of both runs, so --verbose may change the terminal but not what
    // the event log holds.
    const std::string logged = ReadAll(events);
    EXPECT_TRUE(Contains(logged, R"("level":"info","text":"7"})")) << "the event log keeps every line";
    EXPECT_TRUE(Contains(logged, R"("level":"info","text":"Sword follows SwordPivot"})"));
  }
}

TEST(CommandLine, AScreenshotNeedsAWindow) {
  game::test::TempDir dir;
  const std::string shot = dir.File("shot.png").string();
  // Both orders are tried because the clash must be found from the options as a set, not from
  // whichever one the parser meets first.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--headless", "--screenshot", shot, "--frames", "5"},
                                               std::vector<std::string>{"--screenshot", shot, "--frames", "5", "--headless"}}) {
    const Outcome run = Whirl(dir, args);
    EXPECT_EQ(run.exit, 2);
    EXPECT_EQ(run.err, "whirl: --screenshot needs a window; leave out --headless\n");
    EXPECT_FALSE(Contains(run.out, "match 1")) << "the game started";
    EXPECT_FALSE(fs::exists(shot));
  }
}

TEST(CommandLine, TheSeedMessageStatesTheRealRange) {
  game::test::TempDir dir;
  // 18446744073709551616 is 2^64, one past the largest seed. The others are forms that C's
  // strtoull() would let through: it wraps a minus sign, stops at trailing letters, and skips a
  // leading plus or space.
  for (const char* bad : {"-1", "18446744073709551616", "12x", "+5", " 7"}) {
    SCOPED_TRACE(bad);
    const Outcome run = Whirl(dir, {"--seed", bad});
    EXPECT_EQ(run.exit, 2);
    EXPECT_TRUE(Contains(run.err, "--seed takes a whole number from 0 to 18446744073709551615")) << run.err;
  }
  // 2^64 - 1 is the top of the range and must be accepted; --help lets that show as exit 0 without
  // a match having to be played.
  const Outcome largest = Whirl(dir, {"--seed", "18446744073709551615", "--help"});
  EXPECT_EQ(largest.exit, 0) << largest.err;
}

TEST(CommandLine, PrefsNamingAFolderIsRefusedAndTheFolderKept) {
  game::test::TempDir dir;
  fs::create_directory(dir.File("saves"));
  std::ofstream(dir.File("saves") / "mine.txt") << "keep me";
  const Outcome run = Whirl(dir, {"--headless", "--prefs", dir.File("saves").string()});
  EXPECT_EQ(run.exit, 2);
  EXPECT_TRUE(Contains(run.err, "--prefs " + dir.File("saves").string() + " is a folder")) << run.err;
  EXPECT_EQ(ReadAll(dir.File("saves") / "mine.txt"), "keep me");
  // An unusable store file is moved aside under another name. A folder must not get that
  // treatment, so no entry with "corrupt" in its name may appear next to it.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(Contains(entry.path().filename().string(), "corrupt")) << entry.path();
  }
}

TEST(CommandLine, AnEventLogThatCannotBeWrittenFailsTheRun) {
  game::test::TempDir dir;
  struct Case {
    std::string events;
    const char* reason;
  };
  // Two different moments of failure: the missing folder fails when the log is opened, while
  // /dev/full opens normally and refuses the writes with ENOSPC. A check on opening alone would
  // miss the second.
  const Case cases[] = {
      {dir.File("missing-folder/events.jsonl").string(), "No such file or directory"},
      {"/dev/full", "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    const Outcome run = Whirl(dir, {"--headless", "--seed", "3", "--prefs", dir.File("p.sqlite3").string(), "--events", c.events});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(Contains(run.err, "whirl: cannot write the event log to " + c.events + " (" + c.reason + ")")) << run.err;
  }
}

TEST(CommandLine, AScreenshotThatCannotBeWrittenFailsTheRun) {
  game::test::TempDir dir;
  const std::map<std::string, std::string> offscreen{{"SDL_VIDEODRIVER", "offscreen"}};
  if (Whirl(dir, {"--has-window"}, offscreen).exit != 0) GTEST_SKIP() << "no window layer or no display here";
  // /dev/full can be opened, so the failure comes only as the picture is written out. The run must
  // notice it then and must not announce a saved screenshot.
  const Outcome run =
      Whirl(dir, {"--screenshot", "/dev/full", "--frames", "2", "--prefs", dir.File("p.sqlite3").string()}, offscreen);
  EXPECT_NE(run.exit, 0);
  EXPECT_TRUE(Contains(run.err, "cannot write the screenshot /dev/full")) << run.err;
  EXPECT_FALSE(Contains(run.err, "screenshot saved")) << run.err;
}

TEST(CommandLine, HeadlessRunsReportStoreProblemsOnStderrAndInTheEventLog) {
  game::test::TempDir dir;
  // Plain text and filler bytes instead of the header an SQLite database starts with, so the file
  // exists and can be read but cannot be opened as a store.
  std::ofstream(dir.File("p.sqlite3"), std::ios::binary) << "not a progress file " << std::string(3000, '\x9c');
  const Outcome run = Whirl(dir, {"--headless", "--seed", "4", "--prefs", dir.File("p.sqlite3").string(), "--events",
                              dir.File("events.jsonl").string()});
  // A damaged store does not fail the run: the game moves it out of the way, reports that and
  // plays on.
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, "is unusable (")) << run.err;
  EXPECT_TRUE(Contains(run.err, "moved it to")) << run.err;
  const std::string events = ReadAll(dir.File("events.jsonl"));
  // The message has to be the very first entry, ahead of any match event. It would be lost from
  // the log if the store were opened before there was a way to pass its messages on.
  const std::string first = events.substr(0, events.find('\n'));
  EXPECT_TRUE(Contains(first, R"("ev":"log")") && Contains(first, "moved it to")) << first;
}

TEST(CommandLine, TwoHeadlessRunsOnOneStoreAtOnceLoseNoProgress) {
  game::test::TempDir dir;
  const fs::path store = dir.File("p.sqlite3");
  {
    engine::Log::SetConsoleEnabled(false);
    engine::Preferences prefs(store);
    // Starting at 41 rather than 0 makes a store that was reset or replaced show up in the final
    // count.
    prefs.SetInt("LevelCounter", 41);
    engine::Log::SetConsoleEnabled(true);
  }
  // Child adds nothing to the environment, unlike Whirl(), so the player's data folder has to be
  // redirected by hand.
  const std::map<std::string, std::string> env{{"XDG_DATA_HOME", dir.File("xdg").string()}};
  // Both children are started before either is waited for, so that they can overlap; Whirl() would
  // run them one after the other. The names differ to keep their output files apart.
  Child first(dir.path(), "first", {"--headless", "--matches", "3", "--seed", "5", "--prefs", store.string()}, env);
  Child second(dir.path(), "second", {"--headless", "--matches", "3", "--seed", "6", "--prefs", store.string()}, env);
  const Outcome runs[] = {first.Wait(), second.Wait()};
  int owners = 0;
  for (const Outcome& run : runs) {
    EXPECT_EQ(run.exit, 0) << run.err;
    // A run that finds the store taken still plays and exits 0, but must say in both streams that
    // nothing was kept. The other branch demands the reverse, so no run can lose progress silently
    // or claim a loss that did not happen.
    if (Contains(run.err, "is in use by another game process")) {
      EXPECT_TRUE(Contains(run.out, "(progress not saved)")) << run.out;
      EXPECT_TRUE(Contains(run.err, "progress of this run was not saved")) << run.err;
    } else {
      ++owners;
      EXPECT_FALSE(Contains(run.out, "not saved")) << run.out;
    }
  }
  // Usually one run owns the store, but two is also right: if the first finishes before the second
  // opens it, both save.
  EXPECT_GE(owners, 1);
  engine::Log::SetConsoleEnabled(false);
  engine::Preferences after(store);
  engine::Log::SetConsoleEnabled(true);
  // Each owner plays three matches and each match adds one: 41 + 3 = 44 with one owner, 41 + 6 =
  // 47 with two. A lower number means one run overwrote the other's progress.
  EXPECT_EQ(after.GetInt("LevelCounter"), 41 + 3 * owners);
}

TEST(CommandLine, ARunThatCannotSaveNeverPrintsItsCoinsAsSaved) {
  game::test::TempDir dir;
  const fs::path disk = dir.File("disk");
  fs::create_directory(disk);
  // A real full disk where a tmpfs can be mounted (root); else the same refusals through a
  // file-size limit of zero, which fails every write with EFBIG.
  const bool mounted = mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") == 0;
  if (mounted) {
    std::FILE* filler = std::fopen((disk / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    // Unbuffered, so each fputc() is a write of its own and returns EOF as soon as the disk is
    // full. With a buffer the failure would come late, and the last bytes of space could be left
    // free. At 64k the loop is short.
    std::setvbuf(filler, nullptr, _IONBF, 0);
    while (std::fputc('f', filler) != EOF) {
    }
    std::fclose(filler);
  }
  const std::map<std::string, std::string> env{{"XDG_DATA_HOME", dir.File("xdg").string()}};
  // Child is used directly because Whirl() has no parameter for a file-size limit.
  Child child(dir.path(), "full", {"--headless", "--matches", "2", "--seed", "7", "--prefs", (disk / "p.sqlite3").string()},
              env, mounted ? std::nullopt : std::optional<rlim_t>(0));
  const Outcome run = child.Wait();
  // Done before the checks, while dir still exists, so the mount is gone when the temporary folder
  // goes out of scope. MNT_DETACH takes it out of the tree even if something still has it open.
  if (mounted) umount2(disk.c_str(), MNT_DETACH);
  // Progress that could not be saved is no failure of the run; it has to be told by the words on
  // both streams, not by the exit code.
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "match 1:") && Contains(run.out, "(progress not saved)")) << run.out;
  EXPECT_TRUE(Contains(run.out, "summary:") && Contains(run.out, "(progress not saved)")) << run.out;
  EXPECT_TRUE(Contains(run.err, "progress is not being saved")) << run.err;
  EXPECT_TRUE(Contains(run.err, "progress of this run was not saved")) << run.err;
}

}  // namespace

namespace {

// The result line of a match without its note on where progress went.
std::string ResultOf(const std::string& out, const std::string& label) {
  for (const std::string& line : Lines(out)) {
    // Returns the part after the label up to the closing note. With the label "match 1", a line
    // "match 1: A 5 kills B (note)" gives ": A 5 kills B", which compares equal to the same result
    // under the label "replay". Searching for " (" from " kills" on skips a bracket that stands
    // earlier in the line; without a note the rest of the line is returned.
    if (line.rfind(label + ": ", 0) == 0) return line.substr(label.size(), line.find(" (", line.find(" kills")) - label.size());
  }
  // The label is part of the text, so two missing lines under different labels never compare
  // equal.
  return "(no " + label + " line in: " + out + ")";
}

TEST(CommandLine, RecordedMatchesReplayToTheSameResultAndEventLog) {
  game::test::TempDir dir;
  const fs::path kept = dir.File("run.replay");
  const Outcome live = Whirl(dir, {"--headless", "--seed", "104", "--matches", "2", "--record", kept.string(), "--events",
                                   dir.File("live.jsonl").string()});
  ASSERT_EQ(live.exit, 0) << live.err;
  // The first match is FILE, the next FILE's name with -2 before its extension.
  ASSERT_TRUE(fs::exists(kept));
  ASSERT_TRUE(fs::exists(dir.File("run-2.replay")));
  // Two matches give two files; a third would mean a recording was started for a match that was
  // never asked for.
  EXPECT_FALSE(fs::exists(dir.File("run-3.replay")));
  const std::vector<std::string> liveLines = Lines(ReadAll(dir.File("live.jsonl")));
  for (const int match : {1, 2}) {
    SCOPED_TRACE(match);
    const fs::path file = match == 1 ? kept : dir.File("run-2.replay");
    const fs::path events = dir.File("replay" + std::to_string(match) + ".jsonl");
    const Outcome replay = Whirl(dir, {"--headless", "--replay", file.string(), "--events", events.string()});
    ASSERT_EQ(replay.exit, 0) << replay.err;
    EXPECT_EQ(replay.err, "");
    // The second match's replay also shows 104, the seed the whole run was given.
    EXPECT_EQ(Lines(replay.out).front(), "seed 104");
    EXPECT_EQ(ResultOf(replay.out, "replay"), ResultOf(live.out, "match " + std::to_string(match)));
    EXPECT_TRUE(Contains(replay.out, "(a replay: progress not kept)")) << replay.out;
    const std::vector<std::string> replayed = Lines(ReadAll(events));
    // The live log holds both matches, while a replay's log holds one, so only the lines belonging
    // to this match are compared.
    const std::vector<std::string> matchLines = game::test::MatchLines(liveLines, match);
    // Keeps the comparison below from passing on two empty lists.
    ASSERT_FALSE(replayed.empty());
    // A plain == inside EXPECT_TRUE keeps a failure from printing both logs in full.
    EXPECT_TRUE(replayed == matchLines) << "the replayed log strays from the match's";
  }
}

TEST(CommandLine, AReplayThatCannotBePlayedHereIsOneLineAndNothingPlays) {
  game::test::TempDir dir;
  const fs::path kept = dir.File("kept.replay");
  ASSERT_EQ(Whirl(dir, {"--headless", "--seed", "3", "--record", kept.string()}).exit, 0);
  const std::string bytes = ReadAll(kept);
  // Returns the path so that a case can create its file right inside the table. The temporary
  // stream is closed by then, so the content is on disk.
  const auto write = [&](const char* name, const std::string& content) {
    std::ofstream(dir.File(name), std::ios::binary) << content;
    return dir.File(name).string();
  };
  // The shipped arena with one byte more: another arena file, though it plays the same.
  const std::string arena = ReadAll(game::ArenaLoader::DefaultArenaPath()) + " ";
  const std::string otherArena = write("other.json", arena);
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  // The cut and the lengthened file come from a good recording, so each has just the one defect
  // its message must name. Adding "!" gives exactly the 1 byte reported.
  const Case cases[] = {
      {{write("text.replay", "hello")}, "is not a Whirl Arena replay"},
      {{write("cut.replay", bytes.substr(0, bytes.size() / 2))}, "cut short: the file ends inside"},
      {{write("tail.replay", bytes + "!")}, "has 1 bytes after the end of the replay"},
      {{kept.string(), "--arena", otherArena}, "was recorded on another arena"},
      {{dir.File("none.replay").string()}, "cannot be read"},
      {{dir.path().string()}, "is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args{"--headless", "--replay"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Whirl(dir, args);
    EXPECT_EQ(run.exit, 1);
    // The message names the replay file, the first argument, even where the trouble lies in its
    // not fitting the arena given with --arena.
    EXPECT_EQ(run.err.rfind("whirl: " + c.args.front() + ": ", 0), 0u) << run.err;
    EXPECT_TRUE(Contains(run.err, c.said)) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.out, "") << "nothing plays";
  }
}

TEST(CommandLine, AReplayBringsItsOwnSeedProgressAndMatch) {
  game::test::TempDir dir;
  // This file is never created. Were it opened before the options were checked, the run would end
  // with exit 1 and "cannot be read" instead of the clash expected here.
  const std::string file = dir.File("any.replay").string();
  for (const auto& [extra, clash] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--seed", "4"}, "--seed"},
           {{"--matches", "3"}, "--matches"},
           {{"--prefs", dir.File("p.sqlite3").string()}, "--prefs"},
           {{"--record", dir.File("again.replay").string()}, "--record"}}) {
    SCOPED_TRACE(clash);
    std::vector<std::string> args{"--headless", "--replay", file};
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome run = Whirl(dir, args);
    EXPECT_EQ(run.exit, 2);
    EXPECT_EQ(run.err, "whirl: --replay plays one kept match with its own seed and progress; leave out " + clash + "\n");
  }
  const Outcome folder = Whirl(dir, {"--headless", "--record", dir.path().string()});
  EXPECT_EQ(folder.exit, 2);
  EXPECT_EQ(folder.err.rfind("whirl: --record " + dir.path().string() + " is a folder", 0), 0u) << folder.err;
  EXPECT_EQ(folder.out, "");
  const std::string nowhere = dir.File("missing").string() + "/kept.replay";
  // A recording that could not be written is refused before play, as the empty stdout shows, and
  // not after a match has been played for nothing.
  const Outcome lost = Whirl(dir, {"--headless", "--record", nowhere});
  EXPECT_EQ(lost.exit, 2);
  EXPECT_EQ(lost.err, "whirl: --record " + nowhere + ": there is no folder " + dir.File("missing").string() + "\n");
  EXPECT_EQ(lost.out, "");
}

TEST(CommandLine, AReplayThatPlaysOutOtherwiseThanRecordedFailsTheRun) {
  game::test::TempDir dir;
  const fs::path kept = dir.File("kept.replay");
  ASSERT_EQ(Whirl(dir, {"--headless", "--seed", "10", "--record", kept.string()}).exit, 0);
  game::ReplayReadResult read = game::ReplayCodec::ReadFile(kept);
  ASSERT_TRUE(read.ok()) << read.error;
  // A file that claims another ending than its frames reach (as a changed build of the same
  // version would play it): the match plays, and the run says it is not the one recorded.
  game::Replay claimed = *read.replay;
  ASSERT_TRUE(claimed.outcome);
  // Both the result and the coins are changed, while the frames stay as recorded, so the replay
  // plays normally and its true ending cannot agree with the claimed one.
  claimed.outcome->won = !claimed.outcome->won;
  claimed.outcome->coinsAfter += 1000;
  ASSERT_EQ(game::ReplayCodec::WriteFile(dir.File("claimed.replay"), claimed), "");
  const Outcome run = Whirl(dir, {"--headless", "--replay", dir.File("claimed.replay").string()});
  EXPECT_EQ(run.exit, 1);
  // Only the start of the line is fixed; the recorded and the actual outcome follow it, and they
  // depend on how the match went.
  EXPECT_EQ(run.err.rfind("whirl: the replay played out otherwise than it was recorded: recorded ", 0), 0u) << run.err;
  EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
}

}  // namespace
