/*
 * Checks the layer table: names to indices and back, masks built from names, and the pairwise
 * collision matrix with its version counter. The table is static state shared by the whole
 * process, so the fixture restores the defaults around each test and a name or pair set in one
 * cannot leak into the next.
 */
#include <gtest/gtest.h>

#include "engine/physics/Layers.h"

using namespace engine;

namespace {

struct PhysicsLayers : ::testing::Test {
  void SetUp() override { Layers::ResetToDefaults(); }
  void TearDown() override { Layers::ResetToDefaults(); }
};

}  // namespace

TEST_F(PhysicsLayers, BuiltInNamesMapBothWays) {
  struct Case {
    int layer;
    const char* name;
  };
  const Case cases[] = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Layers::NameToLayer(c.name), c.layer) << c.name;
    EXPECT_EQ(Layers::LayerToName(c.layer), c.name) << c.layer;
  }
  // The rest is the game's to name: the engine knows none of its layers.
  for (int unnamed : {3, 6, 10, 12, 13, 31}) EXPECT_EQ(Layers::LayerToName(unnamed), "") << unnamed;
  for (const char* games : {"Sword", "Mob", "Projectile"}) EXPECT_EQ(Layers::NameToLayer(games), -1) << games;
  // Lookup is case-sensitive, and the empty string does not match the unnamed layers, although
  // their name reads back as empty.
  for (const char* unknown : {"", "default", "Nope"}) EXPECT_EQ(Layers::NameToLayer(unknown), -1) << unknown;
  EXPECT_EQ(Layers::LayerToName(-1), "");
  EXPECT_EQ(Layers::LayerToName(32), "");
}

TEST_F(PhysicsLayers, MasksCombineNamedLayers) {
  Layers::SetLayerName(10, "Sword");
  Layers::SetLayerName(11, "Mob");
  EXPECT_EQ(Layers::GetMask({"Default"}), 1u);
  EXPECT_EQ(Layers::GetMask({"Mob", "Sword"}), (1u << 11) | (1u << 10));
  // An unknown name adds no bit; the known ones still count.
  EXPECT_EQ(Layers::GetMask({"Mob", "missing"}), 1u << 11);
  EXPECT_EQ(Layers::GetMask({}), 0u);
  EXPECT_EQ(Layers::MaskOf(31), 1u << 31);
  // Out of range gives an empty mask; shifting a 32-bit one by 32 would be undefined.
  EXPECT_EQ(Layers::MaskOf(32), 0u);
  EXPECT_EQ(Layers::kDefaultRaycastLayers & Layers::GetMask({"Ignore Raycast"}), 0u);
}

TEST_F(PhysicsLayers, RenamedLayerIsFoundByItsNewName) {
  Layers::SetLayerName(20, "Pickup");
  EXPECT_EQ(Layers::NameToLayer("Pickup"), 20);
  Layers::ResetToDefaults();
  EXPECT_EQ(Layers::NameToLayer("Pickup"), -1);
}

TEST_F(PhysicsLayers, CollisionMatrixIsSymmetricAndVersioned) {
  for (int a = 0; a < Layers::kCount; a += 5) {
    for (int b = 0; b < Layers::kCount; b += 3) EXPECT_TRUE(Layers::Collides(a, b)) << a << "," << b;
  }
  const auto before = Layers::version();
  Layers::SetCollision(11, 11, false);
  Layers::SetCollision(10, 12, false);
  EXPECT_FALSE(Layers::Collides(11, 11));
  EXPECT_FALSE(Layers::Collides(10, 12));
  EXPECT_FALSE(Layers::Collides(12, 10));
  EXPECT_TRUE(Layers::Collides(10, 11));
  // Clearing the pair (10, 12) removes bit 10 from layer 12's row as well, since one call writes
  // both directions.
  EXPECT_EQ(Layers::CollisionMask(12), Layers::kAll & ~(1u << 10));
  EXPECT_GT(Layers::version(), before);
  const auto settled = Layers::version();
  Layers::SetCollision(10, 12, false);  // no change, no new version
  EXPECT_EQ(Layers::version(), settled);
  // Re-enabled with the arguments swapped, to show that either order addresses the same pair.
  Layers::SetCollision(12, 10, true);
  EXPECT_TRUE(Layers::Collides(10, 12));
  // Pairs with an index outside 0 to 31 read as not colliding.
  EXPECT_FALSE(Layers::Collides(-1, 0));
  EXPECT_FALSE(Layers::Collides(0, 32));
  Layers::SetCollision(0, 40, false);  // ignored
  EXPECT_EQ(Layers::CollisionMask(0), Layers::kAll);
}
