/*
 * Plays one busy trigger scene twice and compares the two transcripts as plain text. Build fills
 * the scene and keeps a pointer to the sweeper; Run3Seconds turns that sweeper, collects events
 * after each step and appends the final poses. Reload swaps in a fresh scene between the passes,
 * so Build has to run again before the second one.
 */
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/physics/PhysicsTestScene.h"

using namespace engine;
using namespace physics_test;

namespace {

struct PhysicsDeterminism : PhysicsScene {
  /// A heap of boxes tumbling over a spinning kinematic sweeper, through trigger zones.
  void Build() {
    Ground();
    for (int i = 0; i < 4; ++i) {
      Box("zone" + std::to_string(i), {-3.0f + 2.0f * static_cast<float>(i), 1, 0}, {1.5f, 2, 3}, Kind::Static, true);
    }
    // Four layers of six: box 23 lands in column 5, layer 3, at x = 2.0, y = 5.3, z = 0.2.
    for (int i = 0; i < 24; ++i) {
      const float x = -2.5f + 0.9f * static_cast<float>(i % 6);
      const float y = 2.0f + 1.1f * static_cast<float>(i / 6);
      GameObject& box = Box("box" + std::to_string(i), {x, y, 0.1f * static_cast<float>(i % 3)}, {0.8f, 0.8f, 0.8f},
                            Kind::Dynamic);
      box.transform().SetEulerAngles({7.0f * static_cast<float>(i), 13.0f * static_cast<float>(i), 0});
    }
    GameObject& sweeper = Box("sweeper", {0, 0.4f, 0}, {0.5f, 0.8f, 0.5f}, Kind::Kinematic);
    GameObject& arm = Object("arm", {1.5f, 0.4f, 0}, &sweeper.transform());
    auto& armBox = arm.AddComponent<BoxCollider>();
    armBox.SetSize({3, 0.3f, 0.3f});
    armBox.SetTrigger(true);
    arm.AddComponent<TriggerProbe>(&events);
    _sweeper = &sweeper;
  }

  /// Every event in order, then every box pose bit for bit.
  std::string Run3Seconds() {
    std::ostringstream out;
    for (int i = 0; i < 150; ++i) {
      _sweeper->transform().RotateAroundUp(6.0f);
      Run(1);
      // The step number makes an event that arrives one step late change the text too.
      for (const auto& e : TakeEvents()) out << i << ':' << e << '\n';
    }
    for (const auto& go : scene->objects()) {
      const glm::vec3 p = go->transform().position();
      const glm::quat q = go->transform().rotation();
      float raw[7] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z};
      std::uint32_t bits[7];
      // Printing the floats directly would round them to six digits and hide small drift; the raw
      // bits expose a difference in the last place.
      std::memcpy(bits, raw, sizeof raw);
      out << go->name();
      for (std::uint32_t b : bits) out << ' ' << b;
      out << '\n';
    }
    return out.str();
  }

  GameObject* _sweeper = nullptr;
};

}  // namespace

TEST_F(PhysicsDeterminism, SameSceneTwiceGivesTheSameEventsAndPoses) {
  Build();
  const std::string first = Run3Seconds();
  Reload();
  Build();
  const std::string second = Run3Seconds();
  EXPECT_EQ(first, second);
  // The run must actually exercise triggers and motion.
  EXPECT_NE(first.find("enter"), std::string::npos);
  EXPECT_NE(first.find("exit"), std::string::npos);
}
