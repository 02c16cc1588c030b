/*
 * Checks the manager that hands out names and spawn points, keeps coins and arena progress, and
 * starts and ends matches. BuildManagers sets up a scene with a GameManager and a UIManager; the
 * tests then call the manager directly. Names and spawn points are used up as they are given, with
 * a logged fallback when none are left. Progress tests pass a preferences file to the scene and
 * open it again through a second store, so they see what was written and not what the manager
 * remembers.
 */
#include <algorithm>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Preferences.h"
#include "game/core/GameManager.h"
#include "game/ui/UIManager.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

// A negative spawnPoints leaves out the tagged parent altogether, while 0 creates it without
// children; the two lead to different paths in the manager. Point i stands at x = i, so its x
// coordinate tells which one was handed out.
void BuildManagers(engine::Scene& s, int spawnPoints) {
  s.CreateGameObject("GameManager").AddComponent<GameManager>();
  s.CreateGameObject("UIManager").AddComponent<UIManager>();
  if (spawnPoints < 0) return;
  auto& parent = s.CreateGameObject("Spawns");
  parent.SetTag("PlayerSpawnPoint");
  for (int i = 0; i < spawnPoints; ++i)
    s.CreateGameObject("P", &parent.transform()).transform().SetPosition({static_cast<float>(i), 0, 0});
}

TEST(GameManagerNames, TenDefaultNamesThenUnknownWithAWarning) {
  // Capturing starts before the scene is built, so messages logged during set-up are caught as
  // well.
  test::LogCapture log;
  test::SceneFixture world([](engine::Scene& s) { BuildManagers(s, 0); });
  GameManager& gm = GameManager::Instance();
  std::set<std::string> names;
  // The order is random, so the names go into a set; a repeat among the ten draws would leave it
  // smaller than 10.
  for (int i = 0; i < 10; ++i) names.insert(gm.GetRandomAvailableName());
  EXPECT_EQ(names.size(), 10u);
  EXPECT_EQ(gm.GetRandomAvailableName(), "Unknown");
  EXPECT_EQ(gm.GetRandomAvailableName(), "Unknown");
  // The warning comes with each request past the end, not just the first.
  EXPECT_EQ(log.Count("No available names left!"), 2);
}

TEST(GameManagerNames, ParsingDropsEmptyPiecesBeforeTrimming) {
  struct Case {
    std::string raw;
    std::vector<std::string> parsed;
  };
  const Case cases[] = {
      {"Alex,Jamie", {"Alex", "Jamie"}},
      {"  Alex , Jamie  ", {"Alex", "Jamie"}},
      {"Alex,,Jamie", {"Alex", "Jamie"}},    // adjacent commas yield nothing
      {"Alex,   ,Jamie", {"Alex", "", "Jamie"}},  // blanks between commas: an empty name
      {",Alex,", {"Alex"}},
      {"", {}},
  };
  test::SceneFixture world([](engine::Scene& s) { BuildManagers(s, 0); });
  GameManager& gm = GameManager::Instance();
  for (const Case& c : cases) {
    gm.allNamesRaw = c.raw;
    // One manager serves all the rows, so SetupNameList has to replace the previous list;
    // appending would carry names from one row into the next.
    gm.SetupNameList();
    EXPECT_EQ(gm.allNames(), c.parsed) << '"' << c.raw << '"';
  }
}

TEST(GameManagerNames, DuplicateNameHandedOutOnce) {
  test::SceneFixture world([](engine::Scene& s) {
    auto& gm = s.CreateGameObject("GameManager").AddComponent<GameManager>();
    // Set while the scene is built, so the manager's first name list comes from it and
    // SetupNameList need not be called again.
    gm.allNamesRaw = "Kai,Kai";
    s.CreateGameObject("UIManager").AddComponent<UIManager>();
  });
  GameManager& gm = GameManager::Instance();
  EXPECT_EQ(gm.GetRandomAvailableName(), "Kai");
  // Handing out "Kai" uses up both entries, so the second request finds nothing left although the
  // list held two.
  EXPECT_EQ(gm.GetRandomAvailableName(), "Unknown");
}

TEST(GameManagerSpawns, EachPointOnceThenTheOrigin) {
  test::LogCapture log;
  test::SceneFixture world([](engine::Scene& s) { BuildManagers(s, 3); });
  GameManager& gm = GameManager::Instance();
  std::set<float> xs;
  for (int i = 0; i < 3; ++i) xs.insert(gm.GetRandomSpawnPoint().x);
  EXPECT_EQ(xs, (std::set<float>{0.0f, 1.0f, 2.0f}));
  // The point at x = 0 lies at the origin too, so the position alone cannot show that the fallback
  // was taken; the logged message does.
  EXPECT_EQ(gm.GetRandomSpawnPoint(), glm::vec3(0.0f));
  EXPECT_EQ(log.Count("Tüm spawn noktaları kullanıldı!"), 1);
}

TEST(GameManagerSpawns, MissingParentIsLoggedAsAnError) {
  test::LogCapture log;
  test::SceneFixture world([](engine::Scene& s) { BuildManagers(s, -1); });
  // The message appears without any spawn point being asked for: the manager looks for the parent
  // while it is being set up.
  EXPECT_EQ(log.Count("PlayerSpawnPoint tag'ine sahip obje bulunamadı!"), 1);
  EXPECT_EQ(GameManager::Instance().remainingSpawnPoints(), 0u);
}

TEST(GameManagerProgress, FirstRunDefaultsAreWrittenAndSurviveAReopen) {
  test::TempDir dir;
  const auto file = dir.File("prefs.sqlite3");
  {
    test::SceneFixture world([](engine::Scene& s) { BuildManagers(s, 0); }, file);
    GameManager& gm = GameManager::Instance();
    EXPECT_EQ(gm.coin, 350);
    EXPECT_EQ(gm.sceneIndex(), 0);
    EXPECT_EQ(gm.levelCounter(), 0);
    // The key must exist already, which shows that the default balance was stored and not just
    // returned.
    EXPECT_TRUE(world.engine.preferences().HasKey("Coin"));
    gm.UpdateCoin(-500);  // nothing bounds the balance; spending is gated elsewhere
    // Leaving this block destroys the world, so the checks that follow rely on the file alone.
    gm.OnLevelCompleted();
  }
  engine::Preferences reopened(file);
  EXPECT_EQ(reopened.GetInt("Coin", 0), -150);
  EXPECT_EQ(reopened.GetInt("LevelCounter", 0), 1);
  // The fallback 7 differs from the expected 0, so a key that was never written fails the check.
  EXPECT_EQ(reopened.GetInt("ArenaIndex", 7), 0);  // a single scene: the index wraps to 0
}

// A phone may kill the game any time after a match without it ever quitting: the verdict's
// progress and its outcome line are on disk the moment the match ends.
TEST(GameManagerProgress, TheEndOfAMatchIsOnDiskBeforeTheGameQuits) {
  test::TempDir dir;
  const auto file = dir.File("prefs.sqlite3");
  test::SceneFixture world([](engine::Scene& s) { BuildManagers(s, 0); }, file);
  ASSERT_TRUE(world.engine.events().Open(dir.File("events.jsonl")));
  GameManager& gm = GameManager::Instance();
  gm.StartGame();
  gm.EndMatch(false, OutcomeReason::HeroDied);
  // The game's own store is still open here. Nothing has closed it, so what this one reads was
  // saved by EndMatch itself.
  engine::Preferences onDisk(file);  // a second store only reads the file
  EXPECT_EQ(onDisk.GetInt("LevelCounter", 0), 1);
  // Compared with the live balance, because ending a match can change the coins.
  EXPECT_EQ(onDisk.GetInt("Coin", 0), gm.coin);
  std::vector<std::string> lines;
  std::ifstream in(dir.File("events.jsonl"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // rfind with position 0 matches only at the start of the line, so "ev" has to be the first key
  // of the logged object.
  const auto outcome = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.rfind(R"({"ev":"outcome")", 0) == 0; });
  ASSERT_NE(outcome, lines.end());
  EXPECT_NE(outcome->find(R"("reason":"hero_died")"), std::string::npos) << *outcome;
}

TEST(GameManagerProgress, ArenaIndexWalksTheBuildListAndWraps) {
  // Four scenes in the build: 0, 1, 2, 3, 0, 1 ...
  test::SceneFixture world([](engine::Scene& s) { BuildManagers(s, 0); }, {}, 7, 3);
  GameManager& gm = GameManager::Instance();
  const int expected[] = {1, 2, 3, 0, 1};
  for (int e : expected) {
    gm.OnLevelCompleted();
    EXPECT_EQ(gm.sceneIndex(), e);
  }
  // The counter keeps counting where the index wraps: five completions give 5 while the index is
  // back at 1.
  EXPECT_EQ(gm.levelCounter(), 5);
  gm.ResetProgress();
  EXPECT_EQ(gm.sceneIndex(), 0);
  // Resetting removes the stored key instead of writing a 0 to it.
  EXPECT_FALSE(world.engine.preferences().HasKey("ArenaIndex"));
}

// Stored counters at the top of the int range stay there (or, for the arena index, wrap to the
// first arena) instead of overflowing into negative numbers.
TEST(GameManagerProgress, StoredValuesAtTheTopOfTheRangeSaturate) {
  constexpr int kMax = std::numeric_limits<int>::max();
  struct Case {
    const char* name;
    int storedCoin, storedCounter, storedIndex, coinDelta;
    int coinAfter, counterAfter, indexAfter;
  };
  // In the second row kMax - 10 + 120 would pass the top by 110 and stops at kMax. A purchase from
  // the top still subtracts normally, so the limit does not freeze the balance.
  const Case cases[] = {
      {"coins at the maximum, a win", kMax, 3, 0, 120, kMax, 4, 1},
      {"coins just below, a win", kMax - 10, 3, 0, 120, kMax, 4, 1},
      {"coins at the maximum, a purchase", kMax, 3, 0, -500, kMax - 500, 4, 1},
      {"match counter at the maximum", 350, kMax, 0, 0, 350, kMax, 1},
      {"arena index at the maximum", 350, 0, kMax, 0, 350, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const auto file = dir.File("prefs.sqlite3");
    {
      // This store lives in its own block and is saved and gone before the game opens the same
      // file.
      engine::Preferences stored(file);
      stored.SetInt("Coin", c.storedCoin);
      stored.SetInt("LevelCounter", c.storedCounter);
      stored.SetInt("ArenaIndex", c.storedIndex);
      stored.Save();
    }
    {
      // Three scenes after the loading scene, so the index walks 0 -> 1 unless it sits at the top.
      test::SceneFixture world([](engine::Scene& s) { BuildManagers(s, 0); }, file, 7, 2);
      GameManager& gm = GameManager::Instance();
      gm.UpdateCoin(c.coinDelta);
      // Completing a level leaves the coins alone: with a delta of 0 the balance stays at 350.
      gm.OnLevelCompleted();
      EXPECT_EQ(gm.coin, c.coinAfter);
      EXPECT_EQ(gm.levelCounter(), c.counterAfter);
      EXPECT_EQ(gm.sceneIndex(), c.indexAfter);
    }
    engine::Preferences reopened(file);
    EXPECT_EQ(reopened.GetInt("Coin", 0), c.coinAfter);
    EXPECT_EQ(reopened.GetInt("LevelCounter", 0), c.counterAfter);
    // The fallback is -1 because 0 is a valid result here, and a missing key must not pass for it.
    EXPECT_EQ(reopened.GetInt("ArenaIndex", -1), c.indexAfter);
  }
}

TEST(GameManagerSingleton, DuplicateDestroysItsObjectAfterFinishingItsCreation) {
  test::SceneFixture world([](engine::Scene& s) {
    BuildManagers(s, 0);
    s.CreateGameObject("Second").AddComponent<GameManager>();
  });
  // The duplicate's object is looked for after one frame, which gives its destruction time to take
  // effect.
  world.engine.StepFrames(1);
  EXPECT_EQ(world.scene().Find("Second"), nullptr);
  EXPECT_EQ(GameManager::Instance().gameObject().name(), "GameManager");
}

TEST(GameManagerSingleton, InstanceCreatesAManagerWhenTheSceneHasNone) {
  // An empty scene makes Instance build the manager itself, with its default damage and experience
  // tables already filled.
  test::SceneFixture world([](engine::Scene&) {});
  GameManager& gm = GameManager::Instance();
  EXPECT_EQ(gm.gameObject().name(), "GameManager");
  EXPECT_EQ(gm.Damages.front(), 10);
  EXPECT_EQ(gm.XpRequirements.back(), 3000);
}

TEST(GameManagerMatch, StartGameHasNoGuard) {
  test::SceneFixture world([](engine::Scene& s) { BuildManagers(s, 0); });
  GameManager& gm = GameManager::Instance();
  int raised = 0;
  gm.OnGameStarted.Subscribe([&] { ++raised; });
  gm.StartGame();
  gm.StartGame();
  // A second call raises the event again, so a caller that wants one match has to check the state
  // first.
  EXPECT_EQ(raised, 2);
  EXPECT_TRUE(gm.isGameStarted);
  EXPECT_EQ(gm.currentGameState, GameManager::GameState::Gameplay);
}

}  // namespace
}  // namespace game
