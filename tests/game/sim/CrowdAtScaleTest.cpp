#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationSystem.h"
#include "game/sim/GameSession.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

// Ten times the shipped population (the load-test arena): more agents than the crowd is first
// sized for join as fighters and mobs come and go, and every one of them must navigate.
TEST(CrowdAtScale, EveryEnabledAgentIsInTheCrowdAtTenTimesThePopulation) {
  engine::Log::SetConsoleEnabled(false);
  test::LogCapture log;
  std::unique_ptr<GameSession> started = test::StartScaledMatch(3, 10);
  ASSERT_TRUE(started);
  GameSession& session = *started;
  engine::Scene& scene = *session.engine().activeScene();
  auto* nav = scene.FindSystem<engine::NavigationSystem>();
  ASSERT_NE(nav, nullptr);
  ASSERT_NE(nav->crowd(), nullptr);

  int mostEnabled = 0;
  for (int second = 0; second < 6; ++second) {
    session.engine().StepFrames(60);
    int enabled = 0;
    for (engine::NavMeshAgent* agent : scene.FindObjectsOfType<engine::NavMeshAgent>()) {
      if (agent->isActiveAndEnabled()) ++enabled;
    }
    mostEnabled = std::max(mostEnabled, enabled);
    EXPECT_EQ(nav->crowd()->agentCount(), enabled) << "after " << second + 1 << " s";
  }
  // The arena really holds more than the crowd's first size, so it had to grow, and said so.
  EXPECT_GT(mostEnabled, 256);
  EXPECT_GE(nav->crowd()->capacity(), mostEnabled);
  auto mentions = [&log](const std::string& text) {
    return std::count_if(log.lines().begin(), log.lines().end(),
                         [&text](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  EXPECT_GE(mentions("Navigation crowd grown to"), 1);
  EXPECT_EQ(mentions("does not navigate"), 0);
}

}  // namespace
}  // namespace game
