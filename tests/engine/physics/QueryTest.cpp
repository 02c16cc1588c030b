/*
 * Exercises raycasts and sphere overlaps against scenes of a few shapes whose distances can be
 * worked out by hand. Most tests query right after building, without a physics step, so they also
 * rely on queries picking up new or changed colliders by themselves. Expected distances run to the
 * near face of a box, which is its centre less half its thickness, and the layer and trigger
 * filters decide which of several shapes on the ray is reported.
 */
#include <gtest/gtest.h>

#include "engine/physics/PhysicsTestScene.h"

using namespace engine;
using namespace physics_test;

namespace {

struct PhysicsQueries : PhysicsScene {
  /// Three walls across the +z ray from the origin: Default at z=2, Environment at z=4, Mob
  /// at z=6, and a trigger on Threat at z=1.
  void BuildWalls() {
    Wall("near", 2, "Default", false);
    Wall("middle", 4, "Environment", false);
    Wall("far", 6, "Mob", false);
    Wall("zone", 1, "Threat", true);
  }
  // A wall is 0.5 m thick, so a ray from the origin meets it 0.25 m before its centre: z = 4 gives
  // a distance of 3.75. The layer is looked up by name, so it must be built in or registered by
  // the fixture's SetUp.
  GameObject& Wall(const std::string& name, float z, const char* layer, bool trigger) {
    GameObject& go = Box(name, {0, 0, z}, {4, 4, 0.5f}, Kind::Static, trigger);
    go.SetLayer(Layers::NameToLayer(layer));
    return go;
  }
};

}  // namespace

TEST_F(PhysicsQueries, RayLayerMaskPicksTheFirstHitOnItsLayers) {
  BuildWalls();
  struct Case {
    LayerMask mask;
    bool hitTriggers;
    const char* expected;  // nullptr: no hit
    float distance;
  };
  // The same ray each time; the mask and the trigger flag pick the result. Dropping Threat and
  // Default from the full mask, for instance, skips the zone and the near wall and leaves "middle"
  // at 3.75.
  const Case cases[] = {
      {Layers::kAll, true, "zone", 0.75f},
      {Layers::kAll, false, "near", 1.75f},
      {Layers::GetMask({"Environment"}), true, "middle", 3.75f},
      {Layers::GetMask({"Mob"}), true, "far", 5.75f},
      {Layers::GetMask({"Environment", "Mob"}), true, "middle", 3.75f},
      {Layers::GetMask({"Threat"}), true, "zone", 0.75f},
      {Layers::GetMask({"Threat"}), false, nullptr, 0},
      {Layers::GetMask({"Water", "UI"}), true, nullptr, 0},
      {Layers::GetMask({"no such layer"}), true, nullptr, 0},
      {0, true, nullptr, 0},
      {Layers::kAll & ~Layers::GetMask({"Threat", "Default"}), true, "middle", 3.75f},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    const bool any = physics->Raycast({0, 0, 0}, {0, 0, 1}, 100, c.mask, hit, c.hitTriggers);
    if (!c.expected) {
      // The hit is read for the message only when the ray reported one.
      EXPECT_FALSE(any) << "mask " << c.mask << " hit " << (any ? hit.gameObject->name() : "");
      continue;
    }
    ASSERT_TRUE(any) << "mask " << c.mask;
    EXPECT_EQ(hit.gameObject->name(), c.expected) << "mask " << c.mask;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.expected;
    // The ray starts at the origin and runs along +z, so the hit point's z equals the distance.
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3f) << c.expected;
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f) << c.expected;
    EXPECT_EQ(hit.collider, hit.gameObject->GetComponent<Collider>());
    // The walls are static boxes without a Rigidbody.
    EXPECT_EQ(hit.rigidbody, nullptr);
  }
}

TEST_F(PhysicsQueries, RayStopsAtMaxDistanceAndIgnoresZeroDirection) {
  BuildWalls();
  RaycastHit hit;
  // The zone's near face is at 0.75, just beyond 0.7 and just within 0.8. The trigger flag is left
  // out here, and the second call shows that triggers are then hit.
  EXPECT_FALSE(physics->Raycast({0, 0, 0}, {0, 0, 1}, 0.7f, Layers::kAll, hit));
  EXPECT_TRUE(physics->Raycast({0, 0, 0}, {0, 0, 1}, 0.8f, Layers::kAll, hit));
  EXPECT_FALSE(physics->Raycast({0, 0, 0}, {0, 0, 0}, 100, Layers::kAll, hit));
  // An unnormalised direction still measures metres.
  ASSERT_TRUE(physics->Raycast({0, 0, 0}, {0, 0, 10}, 100, Layers::kAll, hit, false));
  EXPECT_NEAR(hit.distance, 1.75f, 1e-3f);
}

TEST_F(PhysicsQueries, RayStartingInsideAColliderPassesThroughIt) {
  BuildWalls();
  RaycastHit hit;
  // z = 2 is the centre of the "near" wall, which is skipped even though the ray leaves through
  // its far face.
  ASSERT_TRUE(physics->Raycast({0, 0, 2}, {0, 0, 1}, 100, Layers::kAll, hit));
  EXPECT_EQ(hit.gameObject->name(), "middle");
}

TEST_F(PhysicsQueries, RaySeesMovedAndNewCollidersWithoutAStep) {
  GameObject& wall = Box("wall", {0, 0, 3}, {1, 1, 1}, Kind::Static);
  RaycastHit hit;
  ASSERT_TRUE(physics->Raycast({0, 0, 0}, {0, 0, 1}, 100, Layers::kAll, hit));
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
  wall.transform().SetPosition({0, 0, 8});
  ASSERT_TRUE(physics->Raycast({0, 0, 0}, {0, 0, 1}, 100, Layers::kAll, hit));
  // The 1 m cube now has its near face at 8 - 0.5.
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
  wall.SetActive(false);
  EXPECT_FALSE(physics->Raycast({0, 0, 0}, {0, 0, 1}, 100, Layers::kAll, hit));
}

TEST_F(PhysicsQueries, ObjectScaleScalesTheShape) {
  struct Case {
    const char* what;
    bool capsule;
    glm::vec3 parentScale;
    glm::vec3 scale;
    glm::vec3 rayOrigin;  // straight down
    bool expectHit;
    float expectedTop;
  };
  // Default-sized shapes under different scales. Parent and own scale multiply: 2 x 2 makes the
  // box 4 m wide, so x = 1.9 hits and 2.1 misses, while its height of 2 x 1 puts the top at 1.0. A
  // capsule widens with the larger of x and z, and y changes just its length.
  const Case cases[] = {
      {"box unscaled misses", false, {1, 1, 1}, {1, 1, 1}, {1.5f, 10, 0}, false, 0},
      {"box wide", false, {1, 1, 1}, {4, 1, 4}, {1.5f, 10, 0}, true, 0.5f},
      {"box tall", false, {1, 1, 1}, {1, 6, 1}, {0, 10, 0}, true, 3.0f},
      {"box scaled by parent", false, {2, 2, 2}, {2, 1, 1}, {1.9f, 10, 0}, true, 1.0f},
      {"box scaled by parent misses", false, {2, 2, 2}, {2, 1, 1}, {2.1f, 10, 0}, false, 0},
      {"box negative scale", false, {1, 1, 1}, {-4, 1, 1}, {1.5f, 10, 0}, true, 0.5f},
      {"capsule tall", true, {1, 1, 1}, {1, 2, 1}, {0, 10, 0}, true, 2.0f},
      {"capsule radius follows max of x and z", true, {1, 1, 1}, {1, 1, 3}, {1.2f, 10, 0}, true, 0},
      {"capsule radius ignores y", true, {1, 1, 1}, {1, 3, 1}, {1.2f, 10, 0}, false, 0},
  };
  for (const Case& c : cases) {
    // A fresh scene per case, or shapes from earlier cases would still stand at the origin and
    // catch the ray.
    Reload();
    GameObject& parent = Object("parent", {0, 0, 0});
    parent.transform().SetLocalScale(c.parentScale);
    GameObject& go = Object("shape", {0, 0, 0}, &parent.transform());
    go.transform().SetLocalScale(c.scale);
    if (c.capsule) {
      go.AddComponent<CapsuleCollider>();
    } else {
      go.AddComponent<BoxCollider>();
    }
    RaycastHit hit;
    const bool any = physics->Raycast(c.rayOrigin, {0, -1, 0}, 100, Layers::kAll, hit);
    EXPECT_EQ(any, c.expectHit) << c.what;
    // A top of 0 marks cases that check hit or miss alone, such as the widened capsule, where the
    // ray lands on the curved part.
    if (any && c.expectedTop > 0) {
      EXPECT_NEAR(hit.point.y, c.expectedTop, 1e-3f) << c.what;
    }
  }
}

TEST_F(PhysicsQueries, ScaleChangesAtRunTimeReachTheShape) {
  GameObject& go = Box("box", {0, 0, 0}, {1, 1, 1}, Kind::Static);
  Run(2);
  RaycastHit hit;
  EXPECT_FALSE(physics->Raycast({1.5f, 10, 0}, {0, -1, 0}, 100, Layers::kAll, hit));
  // Half the width goes from 0.5 to 2 m, which brings x = 1.5 under the box.
  go.transform().SetLocalScale({4, 1, 4});
  Run(1);
  EXPECT_TRUE(physics->Raycast({1.5f, 10, 0}, {0, -1, 0}, 100, Layers::kAll, hit));
  // Size times scale is 0.5 x 4, so the box reaches x = 1: 1.5 misses and 0.9 hits. Unlike the
  // scale change above, this one is queried without a step in between.
  BoxOf(go).SetSize({0.5f, 1, 0.5f});  // 2 m wide now
  EXPECT_FALSE(physics->Raycast({1.5f, 10, 0}, {0, -1, 0}, 100, Layers::kAll, hit));
  EXPECT_TRUE(physics->Raycast({0.9f, 10, 0}, {0, -1, 0}, 100, Layers::kAll, hit));
}

TEST_F(PhysicsQueries, RotatedBoxHitsAlongItsOwnAxes) {
  GameObject& go = Box("plank", {0, 0, 0}, {4, 0.2f, 0.2f}, Kind::Static);
  go.transform().SetEulerAngles({0, 90, 0});  // the long side now runs along z
  RaycastHit hit;
  EXPECT_TRUE(physics->Raycast({0, 5, 1.8f}, {0, -1, 0}, 10, Layers::kAll, hit));
  // After the turn the plank reaches 0.1 m along x.
  EXPECT_FALSE(physics->Raycast({1.8f, 5, 0}, {0, -1, 0}, 10, Layers::kAll, hit));
  const Bounds b = BoxOf(go).bounds();
  // The bounds are aligned to the world axes, so the quarter turn swaps the x and z extents.
  EXPECT_NEAR(b.size().z, 4.0f, 1e-4f);
  EXPECT_NEAR(b.size().x, 0.2f, 1e-4f);
}

TEST_F(PhysicsQueries, OverlapSphereFindsTouchingCollidersInIdOrder) {
  GameObject& a = Box("a", {2, 0, 0}, {1, 1, 1}, Kind::Static);
  GameObject& b = Box("b", {-2, 0, 0}, {1, 1, 1}, Kind::Dynamic);
  GameObject& t = Box("t", {0, 0, 2}, {1, 1, 1}, Kind::Static, true);
  t.SetLayer(Layers::NameToLayer("Threat"));
  Box("far", {10, 0, 0}, {1, 1, 1}, Kind::Static);
  b.GetComponent<Rigidbody>()->SetUseGravity(false);
  struct Case {
    float radius;
    LayerMask mask;
    bool triggers;
    std::vector<GameObject*> expected;
  };
  // The nearest faces of a, b and t lie 2 - 0.5 = 1.5 m from the centre, so a radius of 1.4
  // touches nothing and 1.6 touches all three. "far" starts at 9.5 and stays out.
  const Case cases[] = {
      {1.4f, Layers::kAll, true, {}},
      {1.6f, Layers::kAll, true, {&a, &b, &t}},
      {1.6f, Layers::kAll, false, {&a, &b}},
      {1.6f, Layers::GetMask({"Threat"}), true, {&t}},
  };
  for (const Case& c : cases) {
    std::vector<GameObject*> got;
    for (Collider* col : physics->OverlapSphere({0, 0, 0}, c.radius, c.mask, c.triggers)) got.push_back(&col->gameObject());
    // Comparing whole vectors checks the order as well as the contents; the expected lists follow
    // creation order.
    EXPECT_EQ(got, c.expected) << c.radius << " " << c.mask;
  }
  CapsuleCollider& cap = Object("pill", {0, 0, -5}).AddComponent<CapsuleCollider>();
  // The sphere's lowest point is at y = 0.95, just under the capsule's top at 1.
  auto hits = physics->OverlapSphere({0, 1.3f, -5}, 0.35f);
  EXPECT_EQ(hits, std::vector<Collider*>{&cap});
  // For a cap of radius 0.5 centred at y = 0.5, this point is about 0.64 m from that centre. That
  // leaves 0.14 m to the surface, more than the 0.1 m radius, although a box of the same extents
  // would contain the point.
  EXPECT_TRUE(physics->OverlapSphere({0.45f, 0.95f, -5}, 0.1f).empty());  // by the rounded top
}
