#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

// A 20 x 20 floor with a wall across the middle (a gap at the east end), real Bullet ground
// under it, and one agent with a dynamic capsule body.
struct AgentWorld {
  Engine engine;
  NavMeshAgent* agent = nullptr;
  Rigidbody* body = nullptr;

  AgentWorld() {
    engine.AddScene({"Nav", [this](Scene& s) {
                       auto& ground = s.CreateGameObject("Ground");
                       auto& box = ground.AddComponent<BoxCollider>();
                       box.SetSize({20, 1, 20});
                       box.SetCenter({0, -0.5f, 0});
                       NavMeshBuildInput input;
                       input.AddRectangle(glm::vec3(0.0f), {20.0f, 20.0f});
                       input.AddObstacle({-2.0f, 1.0f, 0.0f}, {8.0f, 1.0f, 0.3f});
                       s.GetSystem<NavigationSystem>().Bake(input);
                       auto& go = s.CreateGameObject("Walker");
                       go.transform().SetPosition({0, 0, -6});
                       body = &go.AddComponent<Rigidbody>();
                       body->SetFreezeRotation(true);
                       auto& capsule = go.AddComponent<CapsuleCollider>();
                       capsule.SetRadius(0.4f);
                       capsule.SetHeight(1.8f);
                       capsule.SetCenter({0, 0.9f, 0});
                       agent = &go.AddComponent<NavMeshAgent>();
                       agent->speed = 4.0f;
                     }});
    engine.LoadScene(0);
  }
  glm::vec3 position() { return agent->transform().position(); }
};

TEST(NavMeshAgent, WalksAroundTheWallToItsDestination) {
  AgentWorld w;
  ASSERT_TRUE(w.agent->isOnNavMesh());
  ASSERT_TRUE(w.agent->SetDestination({0, 0, 6}));
  float maxX = -100.0f;
  for (int i = 0; i < 60 * 12; ++i) {
    w.engine.StepFrames(1);
    maxX = std::max(maxX, w.position().x);
  }
  EXPECT_LT(glm::distance(w.position(), glm::vec3(0, 0, 6)), 0.4f);
  EXPECT_GT(maxX, 5.5f);  // it went round the east end of the wall
}

TEST(NavMeshAgent, OffItIsMovedByPhysicsOnItRestartsFromTheNearestMeshPoint) {
  AgentWorld w;
  w.engine.StepFrames(2);
  w.agent->SetEnabled(false);
  EXPECT_FALSE(w.agent->isOnNavMesh());
  w.body->SetVelocity({0, 0, 20});  // shoved into the wall by physics alone
  w.engine.StepFrames(30);
  const glm::vec3 pushed = w.position();
  EXPECT_GT(pushed.z, -6.0f + 1.0f);
  w.agent->SetEnabled(true);
  ASSERT_TRUE(w.agent->isOnNavMesh());
  // It rejoins at the mesh point nearest where the body ended up, not where it was enabled before.
  EXPECT_LT(glm::distance(glm::vec2(w.agent->position().x, w.agent->position().z), glm::vec2(pushed.x, pushed.z)), 1.0f);
}

TEST(NavMeshAgent, StopHoldsResumeContinuesResetForgets) {
  AgentWorld w;
  w.agent->SetDestination({6, 0, -6});
  w.engine.StepFrames(30);
  w.agent->SetStopped(true);
  const glm::vec3 held = w.position();
  w.engine.StepFrames(30);
  EXPECT_LT(glm::distance(w.position(), held), 0.05f);
  w.agent->SetStopped(false);
  w.engine.StepFrames(120);
  EXPECT_LT(glm::distance(w.position(), glm::vec3(6, 0, -6)), 0.4f);
  w.agent->ResetPath();
  EXPECT_FALSE(w.agent->hasPath());
}

TEST(NavMeshAgent, TeleportingTheObjectWarpsTheAgent) {
  AgentWorld w;
  w.engine.StepFrames(2);
  w.agent->transform().SetPosition({5, 0, 5});
  w.engine.StepFrames(2);
  EXPECT_LT(glm::distance(w.agent->position(), glm::vec3(5, 0, 5)), 0.2f);
}

TEST(NavMeshAgent, ARetargetedChaseKeepsItsPathForSmallMovesAndEndsWhereAsked) {
  // A target re-sent every frame, drifting a little: the agent keeps the path it has until the
  // target has moved more than the tolerance, and near the end it heads for the exact point.
  AgentWorld w;
  constexpr float kTolerance = 0.25f;
  const glm::vec3 first{6, 0, -6};
  ASSERT_TRUE(w.agent->SetDestinationIfMoved(first, kTolerance));
  w.engine.StepFrames(2);
  ASSERT_TRUE(w.agent->SetDestinationIfMoved(first + glm::vec3(0, 0, 0.2f), kTolerance));
  EXPECT_LT(glm::distance(w.agent->destination(), first), 0.05f);  // kept
  const glm::vec3 moved = first + glm::vec3(0, 0, 1.0f);
  ASSERT_TRUE(w.agent->SetDestinationIfMoved(moved, kTolerance));
  EXPECT_LT(glm::distance(w.agent->destination(), moved), 0.05f);  // sent again

  const glm::vec3 last = moved + glm::vec3(0.2f, 0, 0);
  for (int i = 0; i < 60 * 5; ++i) {
    w.agent->SetDestinationIfMoved(last, kTolerance);
    w.engine.StepFrames(1);
  }
  EXPECT_LT(glm::distance(w.agent->destination(), last), 0.05f);
  EXPECT_LT(glm::distance(w.position(), last), 0.4f);
  // Once its path is forgotten, the same point is sent again.
  w.agent->ResetPath();
  ASSERT_TRUE(w.agent->SetDestinationIfMoved(last, kTolerance));
  EXPECT_TRUE(w.agent->hasPath());
}

TEST(NavigationSystem, SamplesWithinTheDistanceOnly) {
  AgentWorld w;
  auto& nav = *w.engine.activeScene()->FindSystem<NavigationSystem>();
  struct Case {
    glm::vec3 source;
    float distance;
    bool found;
  };
  for (const Case& c : {Case{{3, 0.5f, 3}, 1.0f, true}, Case{{3, 5.0f, 3}, 1.0f, false}, Case{{3, 5.0f, 3}, 6.0f, true},
                        Case{{30, 0, 0}, 5.0f, false}}) {
    EXPECT_EQ(nav.SamplePosition(c.source, c.distance).has_value(), c.found)
        << c.source.x << "," << c.source.y << "," << c.source.z << " within " << c.distance;
  }
}

}  // namespace
}  // namespace engine
