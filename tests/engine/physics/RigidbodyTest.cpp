/*
 * Drives rigidbodies through the shared scene fixture and compares their motion with hand-computed
 * values. Run advances 0.02 s per step, so distances follow from velocity times steps. Poses
 * travel both ways: the simulation writes the transform of a dynamic body, while a transform
 * written by the test teleports that body or moves a kinematic one. The tests cover falling and
 * resting, switching between static, kinematic and dynamic, forces, frozen rotation, pushing, and
 * which colliders belong to which body. Tests with several cases reload the scene for each, so
 * that bodies from one case cannot disturb the next.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/physics/PhysicsTestScene.h"

using namespace engine;
using namespace physics_test;

namespace {

using PhysicsBodies = PhysicsScene;

// The tolerance applies to each axis separately, not to the distance between the points.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance, const char* what = "") {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

}  // namespace

TEST_F(PhysicsBodies, DynamicBoxFallsOntoStaticGroundAndRests) {
  Ground();
  GameObject& box = Box("box", {0, 5, 0}, {1, 1, 1}, Kind::Dynamic);
  Run(10);
  EXPECT_LT(box.transform().position().y, 5.0f);  // the transform follows the body
  // Ten steps are 0.2 s of fall, about -1.96 m/s.
  EXPECT_LT(Body(box).velocity().y, -1.0f);
  RunSeconds(3.0f);
  // A 1 m cube on ground whose top is at y = 0 rests with its centre at half its height.
  ExpectNear(box.transform().position(), {0, 0.5f, 0}, 0.02f);
  EXPECT_LT(glm::length(Body(box).velocity()), 0.05f);
  EXPECT_GT(box.transform().up().y, 0.999f);
}

TEST_F(PhysicsBodies, FallingMatchesGravityAndTheSceneStep) {
  struct Case {
    float fixedStep;
    int framesOf20ms;
    int expectedSteps;
  };
  // Slow motion runs smaller steps: the same game time must give the same fall.
  for (const Case& c : {Case{0.02f, 25, 25}, Case{0.01f, 25, 50}}) {
    Reload();
    engine.time().SetFixedDeltaTime(c.fixedStep);
    GameObject& box = Box("box", {0, 100, 0}, {1, 1, 1}, Kind::Dynamic);
    const std::int64_t before = physics->stepCount();
    Run(c.framesOf20ms);
    // Both cases cover 25 x 0.02 = 0.5 s of game time. With a 0.01 step each frame has to run two
    // steps, hence 50.
    EXPECT_EQ(physics->stepCount() - before, c.expectedSteps) << c.fixedStep;
    const float t = 0.5f;
    EXPECT_NEAR(Body(box).velocity().y, -9.81f * t, 0.01f) << c.fixedStep;
    // The exact drop is 1.23 m. Integrating in steps strays from the parabola: updating velocity
    // before position gives about 1.28 m at 0.02 and 1.25 m at 0.01, which the 0.1 m tolerance
    // allows for.
    EXPECT_NEAR(box.transform().position().y, 100.0f - 0.5f * 9.81f * t * t, 0.1f) << c.fixedStep;
  }
}

TEST_F(PhysicsBodies, WritingTheTransformTeleportsAndKeepsVelocity) {
  GameObject& box = Box("box", {0, 0, 0}, {1, 1, 1}, Kind::Dynamic);
  Rigidbody& rb = Body(box);
  rb.SetUseGravity(false);
  rb.SetVelocity({2, 0, 0});
  Run(25);
  // 25 steps at 2 m/s cover 2 x 0.5 = 1 m.
  ExpectNear(box.transform().position(), {1, 0, 0}, 1e-3f);
  box.transform().SetPosition({10, 3, -4});
  Run(1);
  // The step after the teleport starts from the written position and adds 2 x 0.02 = 0.04 m, so
  // the old velocity survived.
  ExpectNear(box.transform().position(), {10 + 2 * kStep, 3, -4}, 1e-4f);
  ExpectNear(rb.velocity(), {2, 0, 0}, 1e-5f);
}

TEST_F(PhysicsBodies, TeleportingTheParentMovesTheBody) {
  GameObject& holder = Object("holder", {0, 0, 0});
  GameObject& box = Object("box", {1, 0, 0}, &holder.transform());
  auto& rb = box.AddComponent<Rigidbody>();
  rb.SetUseGravity(false);
  box.AddComponent<BoxCollider>();
  Run(2);
  // The box's own local position is unchanged; its world pose moves because the parent did, and
  // the body has to notice that.
  holder.transform().SetPosition({0, 0, 5});
  Run(1);
  ExpectNear(box.transform().position(), {1, 0, 5}, 1e-4f);
}

TEST_F(PhysicsBodies, SwitchingKinematicToDynamicKeepsPoseAndVelocity) {
  GameObject& box = Box("box", {0, 0, 0}, {1, 1, 1}, Kind::Dynamic);
  Rigidbody& rb = Body(box);
  rb.SetUseGravity(false);
  rb.SetVelocity({3, 0, 1});
  Run(10);
  rb.SetKinematic(true);
  // Velocity reads as zero while kinematic, yet the old value is kept for the switch back.
  EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));
  // Carried somewhere else while kinematic; velocity writes do nothing.
  box.transform().SetPosition({0, 5, 0});
  rb.SetVelocity({9, 9, 9});
  Run(10);
  ExpectNear(box.transform().position(), {0, 5, 0}, 1e-6f);
  EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));

  rb.SetKinematic(false);
  ExpectNear(box.transform().position(), {0, 5, 0}, 1e-6f);
  // The velocity from before the switch returns, not the {9, 9, 9} written in between.
  ExpectNear(rb.velocity(), {3, 0, 1}, 1e-5f);
  Run(1);
  // One step from the carried-to pose: 3 x 0.02 = 0.06 along x and 0.02 along z.
  ExpectNear(box.transform().position(), {3 * kStep, 5, 1 * kStep}, 1e-4f);
  ExpectNear(rb.velocity(), {3, 0, 1}, 1e-5f);
}

TEST_F(PhysicsBodies, SwitchingToDynamicRightAfterAMoveStartsFromTheNewPose) {
  GameObject& box = Box("box", {0, 0, 0}, {1, 1, 1}, Kind::Kinematic);
  Rigidbody& rb = Body(box);
  rb.SetUseGravity(false);
  Run(3);
  box.transform().SetPosition({4, 0, 0});  // the kinematic sweep would give it 200 m/s
  // Switching before a step has run must drop the pending move; otherwise the box would fly on
  // from x = 4.
  rb.SetKinematic(false);
  Run(3);
  ExpectNear(box.transform().position(), {4, 0, 0}, 1e-5f);
  EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));
}

TEST_F(PhysicsBodies, KinematicBodiesIgnoreVelocityAndForces) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*push)(Rigidbody&);
  };
  const Case cases[] = {
      {"velocity", [](Rigidbody& rb) { rb.SetVelocity({5, 5, 5}); }},
      {"impulse", [](Rigidbody& rb) { rb.AddForce({50, 0, 0}, ForceMode::Impulse); }},
      {"force", [](Rigidbody& rb) { rb.AddForce({500, 0, 0}); }},
      {"velocity change", [](Rigidbody& rb) { rb.AddForce({5, 0, 0}, ForceMode::VelocityChange); }},
      {"spin", [](Rigidbody& rb) { rb.SetAngularVelocity({0, 5, 0}); }},
  };
  for (const Case& c : cases) {
    Reload();
    GameObject& box = Box("box", {1, 2, 3}, {1, 1, 1}, Kind::Kinematic);
    Rigidbody& rb = Body(box);
    for (int i = 0; i < 20; ++i) {
      // Pushed before every step, so even a small effect would add up over the 20 steps.
      c.push(rb);
      Run(1);
    }
    ExpectNear(box.transform().position(), {1, 2, 3}, 1e-6f, c.what);
    EXPECT_GT(box.transform().up().y, 0.99999f) << c.what;
    // Exact comparison: a kinematic body reports zero, not merely something small.
    EXPECT_EQ(rb.velocity(), glm::vec3(0.0f)) << c.what;
    EXPECT_EQ(rb.angularVelocity(), glm::vec3(0.0f)) << c.what;
  }
}

TEST_F(PhysicsBodies, ForceModesChangeVelocityByTheirRules) {
  struct Case {
    ForceMode mode;
    float mass;
    glm::vec3 push;
    glm::vec3 expected;  // velocity after one step
  };
  // With mass 2, one step of Force gives 100 / 2 x 0.02 = 1 m/s, while Acceleration ignores the
  // mass and gives 2 m/s. Impulse and VelocityChange do not depend on the step length: 4 / 2 = 2
  // m/s and 4 m/s.
  const Case cases[] = {
      {ForceMode::Force, 2.0f, {100, 0, 0}, {100 / 2.0f * kStep, 0, 0}},
      {ForceMode::Acceleration, 2.0f, {100, 0, 0}, {100 * kStep, 0, 0}},
      {ForceMode::Impulse, 2.0f, {4, 0, 0}, {2, 0, 0}},
      {ForceMode::VelocityChange, 2.0f, {4, 0, 0}, {4, 0, 0}},
  };
  for (const Case& c : cases) {
    Reload();
    GameObject& box = Box("box", {0, 0, 0}, {1, 1, 1}, Kind::Dynamic);
    Rigidbody& rb = Body(box);
    // Without gravity the push is the one source of velocity.
    rb.SetUseGravity(false);
    rb.SetMass(c.mass);
    rb.AddForce(c.push, c.mode);
    Run(1);
    ExpectNear(rb.velocity(), c.expected, 1e-4f);
  }
}

TEST_F(PhysicsBodies, FrozenRotationNeverTips) {
  // A box hanging mostly over the edge of a ledge tips off unless its rotation is frozen.
  for (bool frozen : {false, true}) {
    Reload();
    Box("ledge", {0, -0.5f, 0}, {2, 1, 2}, Kind::Static);
    // The ledge ends at x = 1 and the box spans 0.8 to 1.8, so its centre of mass hangs 0.3 m past
    // the edge. It starts 0.05 m above the surface.
    GameObject& box = Box("box", {1.3f, 0.55f, 0}, {1, 1, 1}, Kind::Dynamic);
    Body(box).SetFreezeRotation(frozen);
    float lowestUp = 1.0f;
    for (int i = 0; i < 100; ++i) {
      Run(1);
      // The minimum over the run is kept because a tumbling box may happen to be upright again at
      // the end.
      lowestUp = std::min(lowestUp, box.transform().up().y);
    }
    if (frozen) {
      EXPECT_GT(lowestUp, 0.99999f);
      EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
      EXPECT_EQ(Body(box).angularVelocity(), glm::vec3(0.0f));
    } else {
      EXPECT_LT(lowestUp, 0.5f);
      EXPECT_LT(box.transform().position().y, -1.0f);  // tipped off the ledge
    }
  }
}

TEST_F(PhysicsBodies, FrozenCapsuleCharacterStaysUprightWhenShoved) {
  Ground();
  GameObject& hero = Object("hero", {0, 1, 0});
  auto& rb = hero.AddComponent<Rigidbody>();
  rb.SetConstraints(RigidbodyConstraints::FreezeRotation);
  hero.AddComponent<CapsuleCollider>();
  // A heavy block slides into the top of the capsule.
  GameObject& block = Box("block", {-3, 1.8f, 0}, {1, 0.4f, 1}, Kind::Kinematic);
  for (int i = 0; i < 100; ++i) {
    // 100 moves of 0.05 m carry the block from x = -3 to 2, past where the hero started. It spans
    // y = 1.6 to 2.0, far above the capsule's centre, so the push would topple a body free to
    // rotate.
    block.transform().Translate({0.05f, 0, 0});
    Run(1);
  }
  EXPECT_GT(hero.transform().position().x, 0.5f);  // it was pushed
  EXPECT_GT(hero.transform().up().y, 0.99999f);
}

TEST_F(PhysicsBodies, MovingKinematicBodyPushesDynamicOnes) {
  Ground();
  GameObject& crate = Box("crate", {0, 0.5f, 0}, {1, 1, 1}, Kind::Dynamic);
  GameObject& pusher = Box("pusher", {-2, 0.5f, 0}, {1, 1, 1}, Kind::Kinematic);
  Run(5);
  for (int i = 0; i < 50; ++i) {
    // Each target is one 0.04 m step from the current pose, 2 m over the loop, which brings the
    // pusher to x = 0.
    Body(pusher).MovePosition(pusher.transform().position() + glm::vec3(0.04f, 0, 0));
    Run(1);
  }
  EXPECT_GT(crate.transform().position().x, 0.5f);
  // Two 1 m cubes touch at a centre distance of 1 m; 0.9 tolerates slight overlap but not the
  // pusher passing through.
  EXPECT_GT(crate.transform().position().x, pusher.transform().position().x + 0.9f);
}

TEST_F(PhysicsBodies, AddingAndRemovingTheRigidbodyAtRunTime) {
  Ground();
  GameObject& box = Box("box", {0, 5, 0}, {1, 1, 1}, Kind::Static);
  Run(20);
  EXPECT_FLOAT_EQ(box.transform().position().y, 5.0f);  // static: nothing moves it
  box.AddComponent<Rigidbody>();
  Run(20);
  const float falling = box.transform().position().y;
  EXPECT_LT(falling, 4.5f);
  scene->Destroy(*box.GetComponent<Rigidbody>());
  Run(20);
  // The box falls at nearly 4 m/s here, about 0.08 m per step, so 0.2 m leaves room for a little
  // travel around the removal. The second run below then demands exact rest.
  EXPECT_NEAR(box.transform().position().y, falling, 0.2f);  // static again where it was
  const float stopped = box.transform().position().y;
  Run(20);
  EXPECT_EQ(box.transform().position().y, stopped);
}

TEST_F(PhysicsBodies, DeactivatedBodyLeavesTheWorldAndComesBack) {
  Ground();
  GameObject& box = Box("box", {0, 5, 0}, {1, 1, 1}, Kind::Dynamic);
  Run(5);
  box.SetActive(false);
  const glm::vec3 parked = box.transform().position();
  Run(20);
  EXPECT_EQ(box.transform().position(), parked);
  // The box must resume its fall from the parked height and land, which shows that the body is
  // simulated again.
  box.SetActive(true);
  RunSeconds(3.0f);
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsBodies, CollidersOnChildrenJoinTheBodyUpToTheNextRigidbody) {
  Ground();
  GameObject& cart = Object("cart", {0, 3, 0});
  cart.AddComponent<Rigidbody>();
  cart.AddComponent<BoxCollider>();
  // The position is set in world space after parenting, so the wing sits 2 m to the side at the
  // cart's height.
  GameObject& wing = Object("wing", {2, 3, 0}, &cart.transform());
  auto& wingBox = wing.AddComponent<BoxCollider>();
  // A second body below: its collider is its own, not the cart's.
  GameObject& rider = Object("rider", {-2, 6, 0}, &cart.transform());
  auto& riderBody = rider.AddComponent<Rigidbody>();
  rider.AddComponent<BoxCollider>();
  Run(1);
  EXPECT_EQ(wingBox.attachedRigidbody(), cart.GetComponent<Rigidbody>());
  // The cart owns its own box and the wing's; the search through its children stops at the rider's
  // Rigidbody.
  EXPECT_EQ(Body(cart).colliders().size(), 2u);
  EXPECT_EQ(riderBody.colliders().size(), 1u);

  RunSeconds(3.0f);
  // Both boxes rest on the ground together and the child followed.
  EXPECT_NEAR(cart.transform().position().y, 0.5f, 0.03f);
  EXPECT_NEAR(wing.transform().position().y, 0.5f, 0.03f);
  // The wing has no body of its own, so it keeps its 2 m offset while the cart falls.
  EXPECT_NEAR(wing.transform().position().x - cart.transform().position().x, 2.0f, 1e-3f);
  EXPECT_GT(cart.transform().up().y, 0.999f);

  RaycastHit hit;
  ASSERT_TRUE(physics->Raycast(wing.transform().position() + glm::vec3(0, 5, 0), {0, -1, 0}, 10, Layers::kAll, hit));
  EXPECT_EQ(hit.collider, &wingBox);
  // A hit names the child that carries the collider, but the Rigidbody of the parent it is
  // attached to.
  EXPECT_EQ(hit.gameObject, &wing);
  EXPECT_EQ(hit.rigidbody, cart.GetComponent<Rigidbody>());
}

TEST_F(PhysicsBodies, DisablingAChildColliderShrinksTheBody) {
  Ground();
  GameObject& cart = Object("cart", {0, 0.5f, 0});
  cart.AddComponent<Rigidbody>();
  cart.AddComponent<BoxCollider>();
  GameObject& wing = Object("wing", {2, 0.5f, 0}, &cart.transform());
  auto& wingBox = wing.AddComponent<BoxCollider>();
  Run(5);
  RaycastHit hit;
  EXPECT_TRUE(physics->Raycast({2, 5, 0}, {0, -1, 0}, 10, Layers::MaskOf(0), hit));
  EXPECT_EQ(hit.collider, &wingBox);
  wingBox.SetEnabled(false);
  // No step has run since the collider was disabled, yet the ray already passes through to the
  // ground below.
  ASSERT_TRUE(physics->Raycast({2, 5, 0}, {0, -1, 0}, 10, Layers::MaskOf(0), hit));
  EXPECT_EQ(hit.gameObject->name(), "ground");
  scene->Destroy(wingBox);
  Run(5);
  // After the wing's collider is destroyed, the cart's own box is what remains.
  EXPECT_EQ(Body(cart).colliders().size(), 1u);
}

TEST_F(PhysicsBodies, InterpolationIsStored) {
  GameObject& box = Box("box", {0, 0, 0}, {1, 1, 1}, Kind::Dynamic);
  EXPECT_EQ(Body(box).interpolation(), RigidbodyInterpolation::None);
  Body(box).SetInterpolation(RigidbodyInterpolation::Interpolate);
  EXPECT_EQ(Body(box).interpolation(), RigidbodyInterpolation::Interpolate);
}
