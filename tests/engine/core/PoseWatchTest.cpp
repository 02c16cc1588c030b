#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

// A watched transform two levels down: every kind of change to it or above it, made after its
// pose was read, reaches the counter, even when the chain was left unsettled in between.
TEST(PoseWatch, EveryChangeAfterAReadReachesTheCounterFromAnyLevel) {
  struct Case {
    const char* name;
    std::function<void(Transform& grand, Transform& parent, Transform& child)> change;
  };
  const Case cases[] = {
      {"own position", [](Transform&, Transform&, Transform& c) { c.SetPosition({1, 2, 3}); }},
      {"own rotation", [](Transform&, Transform&, Transform& c) { c.RotateAroundUp(30.0f); }},
      {"parent moves", [](Transform&, Transform& p, Transform&) { p.SetLocalPosition({5, 0, 0}); }},
      {"grandparent scales", [](Transform& g, Transform&, Transform&) { g.SetLocalScale({2, 2, 2}); }},
      {"re-parented", [](Transform& g, Transform&, Transform& c) { c.SetParent(&g, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    engine.AddScene({"test", [](Scene&) {}});
    engine.LoadScene(0);
    Scene& scene = *engine.activeScene();
    Transform& grand = scene.CreateGameObject("grand").transform();
    Transform& parent = scene.CreateGameObject("parent", &grand).transform();
    Transform& child = scene.CreateGameObject("child", &parent).transform();
    parent.SetLocalPosition({0, 0, 1});
    std::uint64_t moves = 0;
    child.SetPoseWatch(&moves);
    (void)child.position();
    // The chain above is left unsettled by a first change nobody reads...
    grand.SetLocalPosition({0, 1, 0});
    const std::uint64_t afterFirst = moves;
    EXPECT_GT(afterFirst, 0u);
    // ...and after the next read, the case's change is counted again.
    (void)child.position();
    c.change(grand, parent, child);
    EXPECT_GT(moves, afterFirst);
    child.SetPoseWatch(nullptr);
    const std::uint64_t stopped = moves;
    (void)child.position();
    child.SetPosition({9, 9, 9});
    EXPECT_EQ(moves, stopped);
  }
}

}  // namespace
}  // namespace engine
