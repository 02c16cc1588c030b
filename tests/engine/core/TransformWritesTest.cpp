/*
 * Checks how writes to a transform reach its own world pose and its child's. Each test starts from
 * a parent and child built by the fixture, records the counters it cares about, writes or
 * re-parents, and compares. Three counters are kept apart: writeCount rises on a write even if the
 * value is the same, worldVersion changes when the pose does, and lineage changes when the chain
 * of ancestors does. Poses are also compared with a product worked out by hand, so a skipped
 * update can't hide behind an unchanged counter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {

struct TransformWrites : ::testing::Test {
  Engine engine;
  Scene* scene = nullptr;
  Transform* parent = nullptr;
  Transform* child = nullptr;

  void SetUp() override {
    engine.AddScene({"writes", [](Scene&) {}});
    engine.LoadScene(0);
    scene = engine.activeScene();
    Fresh();
  }

  /// A new parent (moved, turned, scaled) with a child one metre above it.
  void Fresh() {
    // The earlier pair stays in the scene when this runs again; the pointers simply move to the
    // new one, which no earlier write has touched.
    parent = &scene->CreateGameObject("Parent").transform();
    child = &scene->CreateGameObject("Child", parent).transform();
    parent->SetLocalPosition({1.0f, 2.0f, 3.0f});
    parent->SetLocalRotation(glm::angleAxis(0.5f, glm::vec3(0, 1, 0)));
    parent->SetLocalScale({2.0f, 2.0f, 2.0f});
    child->SetLocalPosition({0.0f, 1.0f, 0.0f});
  }
};

}  // namespace

TEST_F(TransformWrites, HeldValuesLeaveTheWorldAsItWasAndChangesReachTheChildAtOnce) {
  struct Case {
    const char* what;
    std::function<void(Transform&)> write;
    bool changes;
  };
  // Built from the same angle and axis as in Fresh, so it matches the held rotation exactly and
  // not just closely.
  const glm::quat held = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  const Case cases[] = {
      {"same position", [](Transform& t) { t.SetLocalPosition({1.0f, 2.0f, 3.0f}); }, false},
      {"same rotation", [held](Transform& t) { t.SetLocalRotation(held); }, false},
      {"same scale", [](Transform& t) { t.SetLocalScale({2.0f, 2.0f, 2.0f}); }, false},
      {"same world position", [](Transform& t) { t.SetPosition(t.position()); }, false},
      {"moved", [](Transform& t) { t.SetLocalPosition({1.0f, 2.5f, 3.0f}); }, true},
      {"turned", [](Transform& t) { t.SetLocalRotation(glm::angleAxis(0.6f, glm::vec3(0, 1, 0))); }, true},
      {"scaled", [](Transform& t) { t.SetLocalScale({2.0f, 3.0f, 2.0f}); }, true},
  };
  for (const Case& c : cases) {
    // Each case needs the starting pose again, since the last three leave the parent moved, turned
    // or scaled.
    Fresh();
    const std::uint64_t parentVersion = parent->worldVersion();
    const std::uint64_t childVersion = child->worldVersion();
    const std::uint64_t writes = parent->writeCount();
    // A copy taken before the write, for the exact comparison below.
    const glm::mat4 before = child->localToWorldMatrix();
    c.write(*parent);
    EXPECT_EQ(parent->writeCount(), writes + 1) << c.what;  // every write counts, kept or not
    // Works in both directions: a held value must leave the version alone, and a new one must
    // change it.
    EXPECT_EQ(parent->worldVersion() != parentVersion, c.changes) << c.what;
    EXPECT_EQ(child->worldVersion() != childVersion, c.changes) << c.what;
    // Skipped or not, the child's pose is what the full product of the new values gives.
    glm::mat4 expected = glm::translate(glm::mat4(1.0f), parent->localPosition()) * glm::mat4_cast(parent->localRotation()) *
                         glm::scale(glm::mat4(1.0f), parent->localScale()) *
                         glm::translate(glm::mat4(1.0f), child->localPosition());
    // The product omits the child's rotation and scale, which Fresh never sets. It is compared
    // with a tolerance because rounding depends on the order of multiplication, while a write that
    // changes nothing must leave the matrix exactly equal.
    for (int col = 0; col < 4; ++col) {
      for (int row = 0; row < 4; ++row) {
        EXPECT_NEAR(child->localToWorldMatrix()[col][row], expected[col][row], 1e-5f) << c.what;
        if (!c.changes) {
          EXPECT_EQ(child->localToWorldMatrix()[col][row], before[col][row]) << c.what;
        }
      }
    }
  }
}

// Minus zero compares equal to plus zero, so a skip test based on == would drop this write and
// keep the old sign. The version must change and the sign bit must be stored.
TEST_F(TransformWrites, MinusZeroOverPlusZeroIsAWrite) {
  child->SetLocalPosition({0.0f, 0.0f, 0.0f});
  const std::uint64_t version = child->worldVersion();
  child->SetLocalPosition({-0.0f, 0.0f, 0.0f});
  EXPECT_NE(child->worldVersion(), version);
  EXPECT_TRUE(std::signbit(child->localPosition().x));
}

TEST_F(TransformWrites, KeptWorldRotationFollowsEveryChangeUpTheChain) {
  const glm::quat first = child->rotation();
  // The child has no rotation of its own yet, so its world rotation is the parent's. Reading it
  // here also means the next check has an earlier result to go stale.
  EXPECT_EQ(first, parent->rotation());
  parent->SetLocalRotation(glm::angleAxis(1.0f, glm::vec3(0, 1, 0)));
  EXPECT_EQ(child->rotation(), glm::normalize(parent->rotation() * child->localRotation()));
  EXPECT_NE(child->rotation(), first);

  // A new parent, and none: the rotation is read through whoever the parents are now.
  Transform& other = scene->CreateGameObject("Other").transform();
  other.SetLocalRotation(glm::angleAxis(-1.0f, glm::vec3(1, 0, 0)));
  const std::uint64_t lineage = child->lineage();
  child->SetParent(&other, false);
  EXPECT_NE(child->lineage(), lineage);
  // The local rotation is read after the re-parenting, so the expected value holds whether or not
  // SetParent adjusted it.
  EXPECT_EQ(child->rotation(), glm::normalize(other.rotation() * child->localRotation()));
  child->SetParent(nullptr, false);
  EXPECT_EQ(child->rotation(), child->localRotation());
}

TEST_F(TransformWrites, ReparentingRenewsTheLineageOfTheWholeSubtree) {
  // A third level is needed to show that the change reaches below the node being re-parented.
  Transform& grandchild = scene->CreateGameObject("Grandchild", child).transform();
  const std::uint64_t childLineage = child->lineage();
  const std::uint64_t grandchildLineage = grandchild.lineage();
  const std::uint64_t parentLineage = parent->lineage();
  parent->SetLocalPosition({5.0f, 0.0f, 0.0f});  // a move is no new lineage
  EXPECT_EQ(grandchild.lineage(), grandchildLineage);
  Transform& holder = scene->CreateGameObject("Holder").transform();
  child->SetParent(&holder);
  EXPECT_NE(child->lineage(), childLineage);
  EXPECT_NE(grandchild.lineage(), grandchildLineage);
  // Losing a child changes nothing above the old parent, so its lineage stays.
  EXPECT_EQ(parent->lineage(), parentLineage);
}
