/*
 * Pins the physics layer table that ArenaBuilder::ConfigureLayers sets up: which index carries
 * which name, and which pairs of layers collide. The table is static state in engine::Layers, so
 * the fixture resets it to the defaults and configures it before each test, then resets it again
 * so that later tests do not inherit the game's layers.
 */
#include <gtest/gtest.h>

#include "engine/physics/Layers.h"
#include "game/arena/ArenaBuilder.h"

namespace game {
namespace {

using engine::Layers;

struct ArenaLayers : ::testing::Test {
  void SetUp() override {
    Layers::ResetToDefaults();
    ArenaBuilder::ConfigureLayers();
  }
  void TearDown() override { Layers::ResetToDefaults(); }
  static int L(const char* name) { return Layers::NameToLayer(name); }
};

// The indices are part of every body's collision filter, so a match replays only if they stay put.
TEST_F(ArenaLayers, TheGameNamesItsLayersBesideTheEngineOnes) {
  struct Case {
    int layer;
    const char* name;
  };
  const Case cases[] = {{0, "Default"},     {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"},
                        {6, "Damageable"},  {7, "Sliced"},         {8, "Environment"},
                        {9, "Threat"},      {10, "Sword"},         {11, "Mob"},  {12, "Projectile"}};
  // Names and indices are checked in both directions, so a name given to two layers would show up.
  // Index 13, just past the last game layer, must have no name.
  for (const Case& c : cases) {
    EXPECT_EQ(L(c.name), c.layer) << c.name;
    EXPECT_EQ(Layers::LayerToName(c.layer), c.name) << c.layer;
  }
  EXPECT_EQ(Layers::LayerToName(13), "");
}

TEST_F(ArenaLayers, VolumesMeetOnlyWhatTheyActOn) {
  struct Case {
    const char* a;
    const char* b;
    bool meet;
  };
  const Case cases[] = {
      {"Damageable", "Sword", true},       {"Damageable", "Threat", true},   {"Damageable", "Water", true},
      {"Damageable", "Projectile", true},  {"Damageable", "Environment", true},
      {"Sword", "Sword", false},           {"Sword", "Mob", false},          {"Threat", "Threat", false},
      {"Mob", "Environment", true},        {"Mob", "Mob", false},            {"Mob", "Sword", false},
      {"Sliced", "Sliced", true},          {"Sliced", "Environment", true},  {"Sliced", "Damageable", false},
      {"Default", "Default", true},        {"Water", "Sword", false},        {"UI", "Default", false},
  };
  // Each pair is asked in both orders, because the collision matrix has to be symmetric.
  for (const Case& c : cases) {
    EXPECT_EQ(Layers::Collides(L(c.a), L(c.b)), c.meet) << c.a << " / " << c.b;
    EXPECT_EQ(Layers::Collides(L(c.b), L(c.a)), c.meet) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace game
