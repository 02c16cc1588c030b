// The whirl executable as a player or a script runs it: bad flags, files it cannot write, a
// store it cannot use, two copies at once. Each case runs the real binary in a child process.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

namespace fs = std::filesystem;

const fs::path kWhirl = fs::path(WHIRL_BINARY_DIR) / "src" / "app" / "whirl";

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Outcome {
  int exit = -1;
  std::string out, err;
};

// A started child; Wait() collects what it printed.
class Child {
 public:
  Child(const fs::path& dir, const std::string& name, std::vector<std::string> args,
        std::map<std::string, std::string> env = {}, std::optional<rlim_t> fileSizeLimit = std::nullopt)
      : _out(dir / (name + ".out")), _err(dir / (name + ".err")) {
    std::fflush(nullptr);
    _pid = fork();
    if (_pid != 0) return;
    const int out = open(_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
    if (fileSizeLimit) {
      signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail with EFBIG, as on a full disk
      const rlimit limit{*fileSizeLimit, *fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(kWhirl.c_str())};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(kWhirl.c_str(), argv.data());
    _exit(127);
  }
  Outcome Wait() {
    Outcome run;
    int status = 0;
    if (waitpid(_pid, &status, 0) == _pid && WIFEXITED(status)) run.exit = WEXITSTATUS(status);
    run.out = ReadAll(_out);
    run.err = ReadAll(_err);
    return run;
  }

 private:
  fs::path _out, _err;
  pid_t _pid = -1;
};

Outcome Whirl(const game::test::TempDir& dir, std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
  // A run never touches the player's own progress.
  env.emplace("XDG_DATA_HOME", dir.File("xdg").string());
  return Child(dir.path(), "run", std::move(args), env).Wait();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CommandLine, EmptyValuesAreErrorsNotDefaults) {
  game::test::TempDir dir;
  for (const char* flag : {"--check-arena", "--prefs", "--arena", "--events", "--screenshot"}) {
    SCOPED_TRACE(flag);
    const Outcome run = Whirl(dir, {"--headless", flag, ""});
    EXPECT_EQ(run.exit, 2);
    EXPECT_TRUE(Contains(run.err, std::string("whirl: ") + flag + " needs a value, got an empty one")) << run.err;
    EXPECT_FALSE(Contains(run.out, "match 1")) << "the game started";
  }
}

TEST(CommandLine, AScreenshotNeedsAWindow) {
  game::test::TempDir dir;
  const std::string shot = dir.File("shot.png").string();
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
  for (const char* bad : {"-1", "18446744073709551616", "12x", "+5", " 7"}) {
    SCOPED_TRACE(bad);
    const Outcome run = Whirl(dir, {"--seed", bad});
    EXPECT_EQ(run.exit, 2);
    EXPECT_TRUE(Contains(run.err, "--seed takes a whole number from 0 to 18446744073709551615")) << run.err;
  }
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
  const Outcome run =
      Whirl(dir, {"--screenshot", "/dev/full", "--frames", "2", "--prefs", dir.File("p.sqlite3").string()}, offscreen);
  EXPECT_NE(run.exit, 0);
  EXPECT_TRUE(Contains(run.err, "cannot write the screenshot /dev/full")) << run.err;
  EXPECT_FALSE(Contains(run.err, "screenshot saved")) << run.err;
}

TEST(CommandLine, HeadlessRunsReportStoreProblemsOnStderrAndInTheEventLog) {
  game::test::TempDir dir;
  std::ofstream(dir.File("p.sqlite3"), std::ios::binary) << "not a progress file " << std::string(3000, '\x9c');
  const Outcome run = Whirl(dir, {"--headless", "--seed", "4", "--prefs", dir.File("p.sqlite3").string(), "--events",
                              dir.File("events.jsonl").string()});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, "is unusable (")) << run.err;
  EXPECT_TRUE(Contains(run.err, "moved it to")) << run.err;
  const std::string events = ReadAll(dir.File("events.jsonl"));
  const std::string first = events.substr(0, events.find('\n'));
  EXPECT_TRUE(Contains(first, R"("ev":"log")") && Contains(first, "moved it to")) << first;
}

TEST(CommandLine, TwoHeadlessRunsOnOneStoreAtOnceLoseNoProgress) {
  game::test::TempDir dir;
  const fs::path store = dir.File("p.sqlite3");
  {
    engine::Log::SetConsoleEnabled(false);
    engine::Preferences prefs(store);
    prefs.SetInt("LevelCounter", 41);
    engine::Log::SetConsoleEnabled(true);
  }
  const std::map<std::string, std::string> env{{"XDG_DATA_HOME", dir.File("xdg").string()}};
  Child first(dir.path(), "first", {"--headless", "--matches", "3", "--seed", "5", "--prefs", store.string()}, env);
  Child second(dir.path(), "second", {"--headless", "--matches", "3", "--seed", "6", "--prefs", store.string()}, env);
  const Outcome runs[] = {first.Wait(), second.Wait()};
  int owners = 0;
  for (const Outcome& run : runs) {
    EXPECT_EQ(run.exit, 0) << run.err;
    if (Contains(run.err, "is in use by another game process")) {
      EXPECT_TRUE(Contains(run.out, "(progress not saved)")) << run.out;
      EXPECT_TRUE(Contains(run.err, "progress of this run was not saved")) << run.err;
    } else {
      ++owners;
      EXPECT_FALSE(Contains(run.out, "not saved")) << run.out;
    }
  }
  EXPECT_GE(owners, 1);
  engine::Log::SetConsoleEnabled(false);
  engine::Preferences after(store);
  engine::Log::SetConsoleEnabled(true);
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
    std::setvbuf(filler, nullptr, _IONBF, 0);
    while (std::fputc('f', filler) != EOF) {
    }
    std::fclose(filler);
  }
  const std::map<std::string, std::string> env{{"XDG_DATA_HOME", dir.File("xdg").string()}};
  Child child(dir.path(), "full", {"--headless", "--matches", "2", "--seed", "7", "--prefs", (disk / "p.sqlite3").string()},
              env, mounted ? std::nullopt : std::optional<rlim_t>(0));
  const Outcome run = child.Wait();
  if (mounted) umount2(disk.c_str(), MNT_DETACH);
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "match 1:") && Contains(run.out, "(progress not saved)")) << run.out;
  EXPECT_TRUE(Contains(run.out, "summary:") && Contains(run.out, "(progress not saved)")) << run.out;
  EXPECT_TRUE(Contains(run.err, "progress is not being saved")) << run.err;
  EXPECT_TRUE(Contains(run.err, "progress of this run was not saved")) << run.err;
}

}  // namespace
