/*
 * Drives agents over a small baked mesh and checks where they go, how fast, and what each command
 * changes. Tests add agents, give them destinations or commands, and step the crowd with Simulate
 * or SimulateUntil, whose callback takes measurements after steps as well as deciding when to
 * stop. Setting a destination leaves the path pending until an update plans it, so tests that need
 * a path step first. Agents are reached by id, and a crowd works on a mesh it doesn't own, which
 * lets the last tests bake that mesh again underneath it.
 */
#include "engine/nav/NavCrowd.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/nav/NavTestArena.h"

namespace engine {
namespace {

using navtest::Arena;
using navtest::ArenaInput;
using navtest::Horizontal;
using navtest::kFrame;
using navtest::Simulate;
using navtest::SimulateUntil;

// kArrived is the looser limit, for where an agent comes to rest; kNear is for points placed on
// the mesh, which can be slightly off because the mesh is built from voxels.
constexpr float kArrived = 0.3f;
constexpr float kNear = 0.15f;

void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class NavCrowdTest : public ::testing::Test {
 protected:
  NavCrowd crowd{Arena()};

  NavAgentId Add(glm::vec3 at, const NavAgentParams& params = {}) {
    // The check is an EXPECT because gtest's ASSERT can't be used in a function that returns a
    // value; an invalid id is still returned to the caller.
    const NavAgentId id = crowd.AddAgent(at, params);
    EXPECT_TRUE(id.valid());
    return id;
  }

  // Steps until the agent has come to rest at the end of its path.
  bool Arrive(NavAgentId id, float maxSeconds = 20.0f) {
    return SimulateUntil(crowd, maxSeconds, [&] {
      // Both parts are needed. A new agent has no speed before it sets off, but its remaining
      // distance is infinite while the path is pending; near the end the distance is small while
      // it is still moving.
      return crowd.RemainingDistance(id) < kArrived && glm::length(crowd.Velocity(id)) < 0.01f;
    });
  }
};

TEST_F(NavCrowdTest, AgentWalksAroundTheWallToItsDestination) {
  const NavAgentId id = Add({0, 0, -5});
  ASSERT_TRUE(crowd.SetDestination(id, {0, 0, 5}));
  // Nothing has been planned yet: the request waits for the next update.
  EXPECT_TRUE(crowd.PathPending(id));
  float topSpeed = 0.0f;
  float clearance = std::numeric_limits<float>::infinity();
  // The callback keeps the smallest clearance and the highest speed over the walk, so a brief clip
  // of the wall is caught even if the end position is right.
  const bool arrived = SimulateUntil(crowd, 20.0f, [&] {
    const glm::vec3 p = crowd.Position(id);
    clearance = std::min(clearance, navtest::WallClearance(p));
    topSpeed = std::max(topSpeed, glm::length(crowd.Velocity(id)));
    return Horizontal(p, {0, 0, 5}) < 0.05f && glm::length(crowd.Velocity(id)) < 0.01f;
  });
  EXPECT_TRUE(arrived);
  EXPECT_GT(clearance, 0.4f);  // never closer to the wall than its radius, give or take a voxel
  EXPECT_LT(Horizontal(crowd.Position(id), {0, 0, 5}), kArrived);
  EXPECT_NEAR(crowd.Position(id).y, 0.0f, kNear);
  EXPECT_LE(topSpeed, NavAgentParams{}.speed + 0.01f);
  // A lower limit as well, so an agent that crept along would not pass.
  EXPECT_GT(topSpeed, NavAgentParams{}.speed * 0.9f);
  EXPECT_TRUE(crowd.HasPath(id));
  EXPECT_EQ(crowd.PathStatus(id), NavPathStatus::Complete);
  EXPECT_LT(crowd.RemainingDistance(id), 0.05f);
}

TEST_F(NavCrowdTest, RemainingDistanceFollowsThePathNotTheStraightLine) {
  const NavAgentId id = Add({0, 0, -5});
  ASSERT_TRUE(crowd.SetDestination(id, {0, 0, 5}));
  // Infinity while the path is pending keeps a caller from taking an unplanned agent for one that
  // has arrived.
  EXPECT_EQ(crowd.RemainingDistance(id), std::numeric_limits<float>::infinity());
  Simulate(crowd, 0.1f);
  ASSERT_FALSE(crowd.PathPending(id));
  // The mesh's own path from the current position is the reference. The straight line is about 10
  // m, so more than 12 m shows that the detour around the wall is counted.
  const float expected = Arena().CalculatePath(crowd.Position(id), {0, 0, 5}).Length();
  EXPECT_NEAR(crowd.RemainingDistance(id), expected, 0.3f);
  EXPECT_GT(crowd.RemainingDistance(id), 12.0f);
}

TEST_F(NavCrowdTest, DestinationInTheWaterSnapsToTheBank) {
  const NavAgentId id = Add({5, 0, 5});
  ASSERT_TRUE(crowd.SetDestination(id, {5, 0, 11.5f}));
  // The point lies 1.5 m out in the water, and the stored destination becomes the bank at z = 10.
  // Since that snapped point is reachable, the path counts as complete.
  ExpectNear(crowd.Destination(id), {5, 0, 10}, kNear);
  EXPECT_TRUE(Arrive(id));
  EXPECT_LT(Horizontal(crowd.Position(id), crowd.Destination(id)), kArrived);
  EXPECT_EQ(crowd.PathStatus(id), NavPathStatus::Complete);
}

TEST_F(NavCrowdTest, DestinationAcrossTheWaterEndsAtTheNearestBankPoint) {
  const NavAgentId id = Add({0, 0, 5});
  ASSERT_TRUE(crowd.SetDestination(id, {0, 0, 17}));
  Simulate(crowd, 8.0f);
  // The far bank has mesh of its own, so the destination is accepted, but no path leads there.
  // Remaining distance runs to the end of the partial path: it is near zero although z = 17 is
  // about 7 m on.
  EXPECT_EQ(crowd.PathStatus(id), NavPathStatus::Partial);
  EXPECT_LT(Horizontal(crowd.Position(id), {0, 0, 10}), kArrived);
  EXPECT_LT(crowd.RemainingDistance(id), kArrived);
}

TEST_F(NavCrowdTest, DestinationFarFromTheMeshIsRefused) {
  const NavAgentId id = Add({0, 0, 5});
  ASSERT_TRUE(crowd.SetDestination(id, {5, 0, 5}));
  EXPECT_FALSE(crowd.SetDestination(id, {100, 0, 100}));
  ExpectNear(crowd.Destination(id), {5, 0, 5}, kNear);  // the old one stands
  // A default id names no agent and is refused, even though the point itself is fine.
  EXPECT_FALSE(crowd.SetDestination(NavAgentId{}, {5, 0, 5}));
}

TEST_F(NavCrowdTest, AddAgentSnapsToTheMeshAndRefusesWhenNothingIsNear) {
  const NavAgentId id = Add({5, 1.5f, -5});
  ExpectNear(crowd.Position(id), {5, 0, -5}, kNear);
  // Zero tolerance: without a destination an agent reports its own position, not a point near it.
  ExpectNear(crowd.Destination(id), crowd.Position(id), 0.0f);
  EXPECT_FALSE(crowd.HasPath(id));
  EXPECT_TRUE(crowd.IsOnMesh(id));
  EXPECT_EQ(crowd.Velocity(id), glm::vec3(0.0f));

  // Inside the wall but slightly towards +z, so the nearest mesh is on that side, at z = 1.5.
  const NavAgentId inWall = Add({0, 0, 0.2f});
  ExpectNear(crowd.Position(inWall), {0, 0, 1.5f}, kNear);

  EXPECT_FALSE(crowd.AddAgent({100, 0, 100}).valid());
  // The refused agent takes no place in the count.
  EXPECT_EQ(crowd.agentCount(), 2);
}

TEST(NavCrowd, CapacityIsEnforcedAndIdsAreNeverReused) {
  NavCrowdSettings settings;
  // A capacity of two makes the next agent reuse the slot freed by a removal, which is the case
  // where an old id could reach the wrong agent.
  settings.maxAgents = 2;
  NavCrowd crowd(Arena(), settings);
  EXPECT_EQ(crowd.capacity(), 2);
  const NavAgentId a = crowd.AddAgent({-5, 0, -5});
  const NavAgentId b = crowd.AddAgent({5, 0, -5});
  ASSERT_TRUE(a.valid() && b.valid());
  EXPECT_FALSE(crowd.AddAgent({0, 0, -8}).valid());

  ASSERT_TRUE(crowd.RemoveAgent(a));
  EXPECT_FALSE(crowd.Contains(a));
  EXPECT_FALSE(crowd.RemoveAgent(a));
  const NavAgentId c = crowd.AddAgent({0, 0, -8});
  ASSERT_TRUE(c.valid());
  EXPECT_NE(c, a);
  // The stale id does not reach the agent that took its slot.
  EXPECT_FALSE(crowd.SetDestination(a, {0, 0, -15}));
  EXPECT_FALSE(crowd.Warp(a, {0, 0, -15}));
  // Reading through a stale id gives a zero vector instead of the new agent's position.
  EXPECT_EQ(crowd.Position(a), glm::vec3(0.0f));
  ExpectNear(crowd.Position(c), {0, 0, -8}, kNear);
  EXPECT_EQ(crowd.agentCount(), 2);
}

TEST(NavCrowd, GrowingKeepsEveryAgentWithItsIdMotionAndDestination) {
  NavCrowdSettings settings;
  settings.maxAgents = 2;
  NavCrowd crowd(Arena(), settings);
  const NavAgentId walker = crowd.AddAgent({-10, 0, -5});
  const NavAgentId idle = crowd.AddAgent({5, 0, 5});
  ASSERT_TRUE(walker.valid() && idle.valid());
  ASSERT_TRUE(crowd.SetDestination(walker, {10, 0, -5}));
  Simulate(crowd, 1.0f);
  const glm::vec3 at = crowd.Position(walker);
  const glm::vec3 moving = crowd.Velocity(walker);
  // The walker must be moving before the crowd grows, or the velocity check after it would prove
  // nothing.
  ASSERT_GT(glm::length(moving), 1.0f);

  EXPECT_FALSE(crowd.Grow(2));  // no larger: nothing to do
  ASSERT_TRUE(crowd.Grow(4));
  EXPECT_EQ(crowd.capacity(), 4);
  EXPECT_EQ(crowd.agentCount(), 2);
  // Position and velocity are compared before any further step, so they show what Grow itself
  // carried over.
  ExpectNear(crowd.Position(walker), at, 1e-4f);
  ExpectNear(crowd.Velocity(walker), moving, 1e-4f);
  ExpectNear(crowd.Destination(walker), {10, 0, -5}, kNear);
  // An agent that had no destination must not gain one by being carried over.
  EXPECT_FALSE(crowd.HasPath(idle));

  // The room is there, ids go on from where they were, and the walker still arrives.
  const NavAgentId third = crowd.AddAgent({0, 0, -8});
  ASSERT_TRUE(third.valid());
  EXPECT_NE(third, walker);
  EXPECT_NE(third, idle);
  EXPECT_TRUE(SimulateUntil(crowd, 20.0f, [&] { return Horizontal(crowd.Position(walker), {10, 0, -5}) < kArrived; }));
}

TEST(NavCrowd, CrowdOnAnUnbakedMeshStaysEmptyUntilTheBake) {
  NavMesh mesh;
  NavCrowd crowd(mesh);
  EXPECT_FALSE(crowd.AddAgent({0, 0, 0}).valid());
  // An update without a baked mesh has to pass without effect. After the bake no update comes
  // before the next AddAgent, so adding an agent has to notice the new mesh by itself.
  crowd.Update(kFrame);
  ASSERT_TRUE(mesh.Bake(ArenaInput()));
  EXPECT_TRUE(crowd.AddAgent({5, 0, -5}).valid());
}

TEST_F(NavCrowdTest, StopHoldsStillKeepingThePathAndResumeCarriesOn) {
  const NavAgentId id = Add({-10, 0, -5});
  ASSERT_TRUE(crowd.SetDestination(id, {10, 0, -5}));
  Simulate(crowd, 1.0f);
  ASSERT_GT(glm::length(crowd.Velocity(id)), 1.0f);

  ASSERT_TRUE(crowd.Stop(id));
  EXPECT_TRUE(crowd.IsStopped(id));
  // Stop takes effect at once, without a step, unlike ResetPath, which lets the agent brake.
  EXPECT_EQ(crowd.Velocity(id), glm::vec3(0.0f));
  const glm::vec3 heldAt = crowd.Position(id);
  const float remaining = crowd.RemainingDistance(id);
  // Checked at each step because an agent that drifted and came back would pass a check at the
  // end.
  Simulate(crowd, 2.0f, [&] {
    EXPECT_LT(glm::distance(crowd.Position(id), heldAt), 1e-4f);
    EXPECT_LT(glm::length(crowd.Velocity(id)), 1e-4f);
  });
  EXPECT_TRUE(crowd.HasPath(id));
  ExpectNear(crowd.Destination(id), {10, 0, -5}, kNear);
  // The path is held, not planned again from scratch, so the distance left stays the same.
  EXPECT_NEAR(crowd.RemainingDistance(id), remaining, 1e-3f);

  // A new destination while stopped is taken but does not start the agent.
  ASSERT_TRUE(crowd.SetDestination(id, {10, 0, -6}));
  Simulate(crowd, 0.5f);
  EXPECT_LT(glm::distance(crowd.Position(id), heldAt), 1e-4f);

  ASSERT_TRUE(crowd.Resume(id));
  EXPECT_FALSE(crowd.IsStopped(id));
  EXPECT_TRUE(Arrive(id));
  EXPECT_LT(Horizontal(crowd.Position(id), {10, 0, -6}), kArrived);
}

TEST_F(NavCrowdTest, ResetPathBrakesToRestWithoutReachingTheDestination) {
  const NavAgentParams params;
  const NavAgentId id = Add({-15, 0, -5}, params);
  ASSERT_TRUE(crowd.SetDestination(id, {15, 0, -5}));
  Simulate(crowd, 2.0f);
  const float speedAtReset = glm::length(crowd.Velocity(id));
  ASSERT_GT(speedAtReset, params.speed * 0.9f);
  const glm::vec3 resetAt = crowd.Position(id);

  ASSERT_TRUE(crowd.ResetPath(id));
  EXPECT_FALSE(crowd.HasPath(id));
  EXPECT_EQ(crowd.PathStatus(id), NavPathStatus::Invalid);
  EXPECT_EQ(crowd.RemainingDistance(id), 0.0f);
  // With the path gone, remaining distance is 0 and not infinity, and the destination falls back
  // to the agent's position.
  EXPECT_EQ(crowd.Destination(id), crowd.Position(id));

  float previousSpeed = speedAtReset;
  Simulate(crowd, 1.5f, [&] {
    // Each step may lose at most acceleration * kFrame of speed and may not gain any.
    // previousSpeed is captured by reference so that each step is compared with the one before.
    const float speed = glm::length(crowd.Velocity(id));
    EXPECT_LE(speed, previousSpeed + 1e-4f);
    EXPECT_GE(speed, previousSpeed - params.acceleration * kFrame - 1e-3f);  // brakes, does not halt
    previousSpeed = speed;
  });
  EXPECT_LT(previousSpeed, 1e-3f);
  // Stopping from speed v at deceleration a takes v * v / (2a); 4 m/s at 8 m/s² would take 16 / 16
  // = 1 m. The limits leave room for the speed changing in steps.
  const float brakingDistance = speedAtReset * speedAtReset / (2.0f * params.acceleration);
  const float travelled = Horizontal(crowd.Position(id), resetAt);
  EXPECT_GT(travelled, brakingDistance * 0.8f);
  EXPECT_LT(travelled, brakingDistance + 0.2f);
}

TEST_F(NavCrowdTest, StoppingDistanceHaltsThatFarShort) {
  NavAgentParams params;
  params.stoppingDistance = 2.0f;
  const NavAgentId id = Add({-10, 0, -5}, params);
  ASSERT_TRUE(crowd.SetDestination(id, {10, 0, -5}));
  Simulate(crowd, 10.0f);
  EXPECT_LT(glm::length(crowd.Velocity(id)), 1e-3f);
  // The agent may stop up to one metre inside the stopping distance, so between 1 m and 2 m
  // remain. The path is kept, as the agent has halted on it.
  EXPECT_LE(crowd.RemainingDistance(id), params.stoppingDistance);
  EXPECT_GT(crowd.RemainingDistance(id), params.stoppingDistance - 1.0f);
  EXPECT_TRUE(crowd.HasPath(id));
}

TEST_F(NavCrowdTest, SetSpeedCapsTheSpeed) {
  const NavAgentId id = Add({-10, 0, -5});
  ASSERT_TRUE(crowd.SetSpeed(id, 1.0f));
  EXPECT_EQ(crowd.Params(id).speed, 1.0f);
  ASSERT_TRUE(crowd.SetDestination(id, {10, 0, -5}));
  float topSpeed = 0.0f;
  Simulate(crowd, 2.0f, [&] { topSpeed = std::max(topSpeed, glm::length(crowd.Velocity(id))); });
  EXPECT_NEAR(topSpeed, 1.0f, 0.01f);
  // At 1 m/s two seconds cover less than 2 m, since the agent also has to pick up speed. This
  // checks actual travel, not just the reported velocity.
  EXPECT_LT(Horizontal(crowd.Position(id), {-10, 0, -5}), 2.0f);
}

// One shift from a start point; expected is where the agent ends after the mesh has limited it.
struct AgentMoveCase {
  std::string name;
  glm::vec3 start;
  glm::vec3 offset;
  glm::vec3 expected;
};

TEST_F(NavCrowdTest, MoveShiftsAtOnceClampedToTheMesh) {
  const std::vector<AgentMoveCase> cases = {
      {"open ground", {5, 0, -5}, {1, 0, 0.5f}, {6, 0, -4.5f}},
      {"vertical part is ignored", {5, 0, -5}, {1, 3, 0}, {6, 0, -5}},
      {"off the outer edge", {18, 0, -5}, {5, 0, 0}, {19.5f, 0, -5}},
      {"into the wall", {5, 0, 0}, {-2, 0, 0.3f}, {3.5f, 0, 0.3f}},
      {"into the water", {-5, 0, 9}, {0, 0, 3}, {-5, 0, 10}},
  };
  for (const AgentMoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const NavAgentId id = Add(c.start);
    ASSERT_TRUE(crowd.Move(id, c.offset));
    ExpectNear(crowd.Position(id), c.expected, kNear);
    EXPECT_TRUE(crowd.IsOnMesh(id));
    // Cases reuse start points, so an agent left behind would stand in the way of the next one.
    crowd.RemoveAgent(id);
  }
}

TEST_F(NavCrowdTest, MoveKeepsTheDestination) {
  const NavAgentId id = Add({-10, 0, -5});
  ASSERT_TRUE(crowd.SetDestination(id, {10, 0, -5}));
  Simulate(crowd, 0.5f);
  // A sideways push of 3 m takes the agent off its planned line, and it must still find its way to
  // the same destination.
  ASSERT_TRUE(crowd.Move(id, {0, 0, -3}));
  EXPECT_TRUE(crowd.HasPath(id));
  ExpectNear(crowd.Destination(id), {10, 0, -5}, kNear);
  EXPECT_TRUE(Arrive(id));
}

TEST_F(NavCrowdTest, WarpTeleportsToTheNearestMeshPointAndReplans) {
  const NavAgentId id = Add({-10, 0, -5});
  ASSERT_TRUE(crowd.SetDestination(id, {10, 0, -5}));
  Simulate(crowd, 1.0f);

  ASSERT_TRUE(crowd.Warp(id, {5, 0, 5}));
  ExpectNear(crowd.Position(id), {5, 0, 5}, 1e-3f);
  // Speed is dropped, or the agent would slide on from the new place in its old direction. The
  // destination survives and is planned for again from here.
  EXPECT_EQ(crowd.Velocity(id), glm::vec3(0.0f));
  EXPECT_TRUE(crowd.HasPath(id));
  ExpectNear(crowd.Destination(id), {10, 0, -5}, kNear);
  // From (5, 5) the way to (10, -5) does not cross the wall; the agent gets there.
  EXPECT_TRUE(Arrive(id));

  ASSERT_TRUE(crowd.Warp(id, {-5, 0, 11.6f}));
  ExpectNear(crowd.Position(id), {-5, 0, 10}, kNear);

  const glm::vec3 before = crowd.Position(id);
  EXPECT_FALSE(crowd.Warp(id, {100, 0, 100}));
  // A refused warp changes nothing, not even by rounding.
  EXPECT_EQ(crowd.Position(id), before);
}

// Two radii apart is touching; "not much" overlap is a tenth of a diameter.
constexpr float kLeastSpacing = 2.0f * 0.5f * 0.9f;

// Compares each pair once, on the ground plane. Fewer than two ids give infinity, which passes a
// minimum-distance check.
float ClosestPair(const NavCrowd& crowd, const std::vector<NavAgentId>& ids) {
  float closest = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < ids.size(); ++i)
    for (std::size_t j = i + 1; j < ids.size(); ++j)
      closest = std::min(closest, Horizontal(crowd.Position(ids[i]), crowd.Position(ids[j])));
  return closest;
}

TEST_F(NavCrowdTest, AgentsKeepApartWhenTwoGroupsCross) {
  std::vector<NavAgentId> ids;
  std::vector<glm::vec3> goals;
  for (int i = 0; i < 8; ++i) {
    const float z = -12.0f + 1.5f * static_cast<float>(i);
    ids.push_back(Add({-12, 0, z}));
    goals.emplace_back(12, 0, z);
    // The opposing rows are half a metre apart in z, less than an agent's width, so agents meet
    // nearly head on and have to give way.
    ids.push_back(Add({12, 0, z + 0.5f}));
    goals.emplace_back(-12, 0, z + 0.5f);
  }
  // Destinations follow in a second loop, after both groups are in place; goals and ids share
  // their index.
  for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_TRUE(crowd.SetDestination(ids[i], goals[i]));

  float closest = std::numeric_limits<float>::infinity();
  // The smallest gap is taken over the whole run, since the crossing in the middle is where agents
  // come closest, not the end.
  Simulate(crowd, 20.0f, [&] { closest = std::min(closest, ClosestPair(crowd, ids)); });
  EXPECT_GT(closest, kLeastSpacing);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(Horizontal(crowd.Position(ids[i]), goals[i]), kArrived);
  }
}

TEST_F(NavCrowdTest, AgentsSentToOnePointGatherAroundItWithoutPilingUp) {
  std::vector<NavAgentId> ids;
  for (int i = 0; i < 20; ++i)
    ids.push_back(Add({-15.0f + 1.5f * static_cast<float>(i % 5), 0, -15.0f + 1.5f * static_cast<float>(i / 5)}));
  // Twenty agents can't stand on one point, so this checks both sides of the bargain: they keep
  // their spacing and still gather close by.
  const glm::vec3 point{8, 0, -8};
  for (const NavAgentId id : ids) ASSERT_TRUE(crowd.SetDestination(id, point));

  float closest = std::numeric_limits<float>::infinity();
  Simulate(crowd, 20.0f, [&] { closest = std::min(closest, ClosestPair(crowd, ids)); });
  EXPECT_GT(closest, kLeastSpacing);
  // Twenty discs of 0.5 m fit within about 3 m of the point when packed loosely.
  for (const NavAgentId id : ids) EXPECT_LT(Horizontal(crowd.Position(id), point), 4.0f);
}

// A scripted scene: several agents, destinations, a stop and resume, a move and a warp.
std::vector<glm::vec3> RunScript(const NavMesh& mesh) {
  NavCrowd crowd(mesh);
  std::vector<NavAgentId> ids;
  for (int i = 0; i < 6; ++i) {
    const float x = -12.0f + 4.0f * static_cast<float>(i);
    ids.push_back(crowd.AddAgent({x, 0, -8}));
    crowd.SetDestination(ids.back(), {-x, 0, 6});
  }
  std::vector<glm::vec3> trace;
  for (int frame = 0; frame < 600; ++frame) {
    // Commands go in before the frame's update, so their effect shows in that frame's samples.
    if (frame == 100) crowd.Stop(ids[1]);
    if (frame == 200) crowd.Resume(ids[1]);
    if (frame == 150) crowd.Move(ids[2], {0.3f, 0, 0});
    if (frame == 250) crowd.Warp(ids[3], {15, 0, -15});
    if (frame == 300) crowd.ResetPath(ids[4]);
    // Mixes in a 0.02 s step on frames 0, 7, 14 and so on, so that uneven frame times are part of
    // the comparison.
    crowd.Update(frame % 7 == 0 ? 0.02f : kFrame);
    // Six positions per frame for 600 frames make 3600 samples, in a fixed order that lets two
    // runs be compared index by index.
    for (const NavAgentId id : ids) trace.push_back(crowd.Position(id));
  }
  return trace;
}

TEST(NavCrowd, IdenticalRunsGiveIdenticalPositions) {
  // Two separate bakes of the same input, so the mesh build has to be repeatable too, not just the
  // crowd.
  NavMesh first;
  NavMesh second;
  ASSERT_TRUE(first.Bake(ArenaInput()));
  ASSERT_TRUE(second.Bake(ArenaInput()));
  const std::vector<glm::vec3> a = RunScript(first);
  const std::vector<glm::vec3> b = RunScript(second);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Exact equality, stopping at the first difference: after that the runs drift apart, and the
    // first index shows where it began.
    ASSERT_EQ(a[i], b[i]) << "diverged at sample " << i;
  }
  EXPECT_NE(a.front(), a.back());  // something moved
}

TEST(NavCrowd, HugeStepsAreCutAndEmptyStepsDoNothing) {
  NavCrowd huge(Arena());
  NavCrowd capped(Arena());
  const NavAgentId a = huge.AddAgent({-10, 0, -5});
  const NavAgentId b = capped.AddAgent({-10, 0, -5});
  huge.SetDestination(a, {10, 0, -5});
  capped.SetDestination(b, {10, 0, -5});

  // NaN needs its own case because comparisons with it are false, so a plain test for zero or less
  // would let it through. The path still pending shows that the step did no planning.
  for (const float nothing : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    huge.Update(nothing);
    EXPECT_TRUE(huge.PathPending(a)) << nothing;
  }
  EXPECT_EQ(huge.Position(a), capped.Position(b));

  for (int i = 0; i < 3; ++i) {
    // A step of 1000 s must act like one of kMaxStep, with the rest of the time dropped and not
    // made up in later steps.
    huge.Update(1000.0f);
    capped.Update(NavCrowd::kMaxStep);
    EXPECT_EQ(huge.Position(a), capped.Position(b));
    EXPECT_EQ(huge.Velocity(a), capped.Velocity(b));
  }
  // Three capped steps cover at most one second at top speed.
  EXPECT_LT(Horizontal(huge.Position(a), {-10, 0, -5}), NavAgentParams{}.speed * 3.0f * NavCrowd::kMaxStep);
}

TEST(NavCrowd, ReBakingMovesAgentsOntoTheNewMesh) {
  NavMesh mesh;
  NavMeshBuildInput open;
  open.AddRectangle({0, 0, 0}, {40, 40});
  ASSERT_TRUE(mesh.Bake(open));
  // The crowd is created on the open mesh and kept across the second bake; the mesh object stays
  // the same and its contents change.
  NavCrowd crowd(mesh);
  const NavAgentId standing = crowd.AddAgent({0, 0, 0});
  const NavAgentId walking = crowd.AddAgent({0, 0, -10});
  const NavAgentId stranded = crowd.AddAgent({-14, 0, -14});
  ASSERT_TRUE(crowd.SetDestination(walking, {0, 0, 10}));
  Simulate(crowd, 0.5f);

  // A wall appears where one agent stands and across another's way; a pond swallows the third,
  // farther from its shore than the crowd looks.
  NavMeshBuildInput walled = open;
  walled.AddObstacle({0, 1, 0}, {6, 1, 1});
  walled.AddCarveBox({-14, 0, -14}, {5.5f, 1, 5.5f});
  ASSERT_TRUE(mesh.Bake(walled));
  // One step lets the crowd move its agents to the new mesh before anything is read.
  crowd.Update(kFrame);
  EXPECT_TRUE(crowd.Contains(standing));
  EXPECT_TRUE(crowd.IsOnMesh(standing));
  EXPECT_GT(std::abs(crowd.Position(standing).z), 1.4f);  // pushed out to the new wall's eroded edge
  // An agent too far from the new mesh is kept but is off it. It can't be given a destination
  // until a warp puts it back.
  EXPECT_TRUE(crowd.Contains(stranded));
  EXPECT_FALSE(crowd.IsOnMesh(stranded));
  EXPECT_FALSE(crowd.SetDestination(stranded, {10, 0, 10}));
  ASSERT_TRUE(crowd.Warp(stranded, {10, 0, 10}));
  EXPECT_TRUE(crowd.IsOnMesh(stranded));

  bool crossedWall = false;
  const bool arrived = SimulateUntil(crowd, 20.0f, [&] {
    const glm::vec3 p = crowd.Position(walking);
    // Once set, it stays set. The box is slightly larger than the wall but smaller than the margin
    // agents keep, so a walker going round properly does not trigger it.
    crossedWall = crossedWall || (std::abs(p.x) < 6.2f && std::abs(p.z) < 1.2f);
    return Horizontal(p, {0, 0, 10}) < kArrived;
  });
  EXPECT_TRUE(arrived);
  EXPECT_FALSE(crossedWall);
}

TEST(NavCrowd, TheSameDestinationAskedAgainFollowsARebakeAndGrowth) {
  // Asking for the same point twice finds the same mesh point, also after the crowd grows; once
  // the mesh is baked again the point is looked up on the new one.
  NavMesh mesh;
  NavMeshBuildInput open;
  open.AddRectangle({0, 0, 0}, {40, 40});
  ASSERT_TRUE(mesh.Bake(open));
  NavCrowdSettings settings;
  // Room for one agent makes Grow necessary, so the repeated request is also tried on the enlarged
  // crowd.
  settings.maxAgents = 1;
  NavCrowd crowd(mesh, settings);
  const NavAgentId id = crowd.AddAgent({0, 0, -10});
  const glm::vec3 target{0, 0, 10};
  ASSERT_TRUE(crowd.SetDestination(id, target));
  ExpectNear(crowd.Destination(id), target, kNear);
  ASSERT_TRUE(crowd.Grow(2));
  ASSERT_TRUE(crowd.SetDestination(id, target));
  ExpectNear(crowd.Destination(id), target, kNear);

  NavMeshBuildInput walled = open;
  walled.AddObstacle({0, 1, 10}, {4, 1, 4});  // a block where the target was
  ASSERT_TRUE(mesh.Bake(walled));
  crowd.Update(kFrame);
  // Same coordinates as before, but the answer from the old mesh would now lie inside the block,
  // so it must be looked up again.
  ASSERT_TRUE(crowd.SetDestination(id, target));
  const glm::vec3 moved = crowd.Destination(id);
  EXPECT_GT(Horizontal(moved, target), 3.5f);  // on the block's eroded edge, not inside it
  EXPECT_TRUE(SimulateUntil(crowd, 20.0f, [&] { return Horizontal(crowd.Position(id), moved) < kArrived; }));
}

}  // namespace
}  // namespace engine
