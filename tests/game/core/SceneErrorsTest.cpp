// A broken set-up says so once, naming the object, instead of silently doing nothing.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/characters/Sword.h"
#include "game/characters/ThreatTrigger.h"
#include "game/core/GameManager.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

// Counts the lines that hold both the error prefix and the given text, each match adding 1 as a
// bool turned into an int. Callers pass the name with its quotes, so a longer name that merely
// contains it does not count.
int LinesNaming(const test::LogCapture& log, std::string_view object) {
  int n = 0;
  for (const std::string& line : log.lines()) n += line.find("Scene error:") != std::string::npos && line.find(object) != std::string::npos;
  return n;
}

TEST(SceneErrors, AnOrphanedThreatVolumeAndSwordEachReportOnceByName) {
  // Created before the world, so it is already listening while the scene is built.
  test::LogCapture log;
  test::SceneFixture world([](engine::Scene& s) {
    s.CreateGameObject("GameManager").AddComponent<GameManager>();
    s.CreateGameObject("Stray Threat").AddComponent<ThreatTrigger>();
    s.CreateGameObject("Loose Sword").AddComponent<Sword>();
  });
  world.Simulate(0.5);  // many physics steps, each skipping the orphaned volume
  EXPECT_EQ(LinesNaming(log, "'Stray Threat'"), 1);
  EXPECT_EQ(LinesNaming(log, "'Loose Sword'"), 1);
  // Checks the whole message, so a change of wording has to be made here too.
  EXPECT_EQ(log.Count("Scene error: ThreatTrigger on 'Stray Threat' has no owning Character: it lists nobody"), 1);
}

TEST(SceneErrors, TheSameProblemOnTwoObjectsIsReportedForEach) {
  test::LogCapture log;
  test::SceneFixture world([](engine::Scene& s) {
    s.CreateGameObject("GameManager").AddComponent<GameManager>();
    s.CreateGameObject("Threat A").AddComponent<ThreatTrigger>();
    s.CreateGameObject("Threat B").AddComponent<ThreatTrigger>();
  });
  world.Simulate(0.2);
  // One report per object, not per class: a flag shared by both triggers would leave one of these
  // counts at 0.
  EXPECT_EQ(LinesNaming(log, "'Threat A'"), 1);
  EXPECT_EQ(LinesNaming(log, "'Threat B'"), 1);
}

}  // namespace
}  // namespace game
