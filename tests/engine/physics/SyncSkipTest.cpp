#include <gtest/gtest.h>

#include "engine/physics/PhysicsTestScene.h"

using namespace engine;
using namespace physics_test;

namespace {

struct SyncSkip : PhysicsScene {
  /// Distance of the first hit straight down from (x, 10, z); -1 for none.
  float DownHit(float x, float z) {
    RaycastHit hit;
    return physics->Raycast({x, 10.0f, z}, {0, -1, 0}, 50.0f, Layers::kAll, hit) ? hit.distance : -1.0f;
  }
};

}  // namespace

TEST_F(SyncSkip, AStaticWrittenInPlaceStaysWhereItIsAndAMovedOneIsFoundAtOnce) {
  GameObject& block = Box("block", {0.0f, 1.0f, 0.0f}, {2, 2, 2}, Kind::Static);
  Run(1);
  const std::uint64_t version = block.transform().worldVersion();
  EXPECT_FLOAT_EQ(DownHit(0, 0), 8.0f);
  // Written with its own pose every frame: nothing changes, nothing needs sending again.
  for (int i = 0; i < 5; ++i) {
    block.transform().SetPosition(block.transform().position());
    block.transform().SetRotation(block.transform().rotation());
    Run(1);
  }
  EXPECT_EQ(block.transform().worldVersion(), version);
  EXPECT_FLOAT_EQ(DownHit(0, 0), 8.0f);
  // Moved for real: the very next query (and step) sees it there.
  block.transform().SetPosition({5.0f, 2.0f, 0.0f});
  EXPECT_FLOAT_EQ(DownHit(5, 0), 7.0f);
  EXPECT_FLOAT_EQ(DownHit(0, 0), -1.0f);  // nothing left at the old place
}

TEST_F(SyncSkip, ABodyWrittenInPlaceIsStillSeatedThereAndAMovedOneStepsFromItsNewPlace) {
  Ground();
  GameObject& ball = Box("ball", {0.0f, 5.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, Kind::Dynamic);
  Rigidbody& body = Body(ball);
  body.SetUseGravity(false);
  body.SetVelocity({1.0f, 0.0f, 0.0f});
  Run(5);
  const std::uint64_t writes = ball.transform().writeCount();
  ball.transform().SetPosition(ball.transform().position());  // no change of pose...
  EXPECT_GT(ball.transform().writeCount(), writes);          // ...but a write the body follows
  const float x = ball.transform().position().x;
  Run(1);
  EXPECT_NEAR(ball.transform().position().x, x + kStep, 1e-5f);  // keeps its velocity
  // Teleported: the next step starts from the new place, the same frame.
  ball.transform().SetPosition({-3.0f, 5.0f, 2.0f});
  Run(1);
  EXPECT_NEAR(ball.transform().position().x, -3.0f + kStep, 1e-5f);
  EXPECT_NEAR(ball.transform().position().z, 2.0f, 1e-5f);
}

TEST_F(SyncSkip, AColliderFindsItsBodyAgainWhenAnAncestorGetsAnotherParent) {
  Ground();
  GameObject& cart = Box("cart", {0.0f, 3.0f, 0.0f}, {1, 1, 1}, Kind::Kinematic);
  GameObject& crate = Object("crate", {4.0f, 3.0f, 0.0f});
  GameObject& lid = Object("lid", {4.0f, 3.6f, 0.0f}, &crate.transform());
  lid.AddComponent<BoxCollider>().SetSize({1, 0.2f, 1});
  Run(1);
  EXPECT_EQ(Body(cart).colliders().size(), 1u);  // the lid is static on its own
  crate.transform().SetParent(&cart.transform());  // the lid's grandparent is now the cart
  Run(1);
  EXPECT_EQ(Body(cart).colliders().size(), 2u);
  crate.transform().SetParent(nullptr);
  Run(1);
  EXPECT_EQ(Body(cart).colliders().size(), 1u);
}
