#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

// Children of one parent named a, b, c, d, e; moving one by sibling index keeps the others'
// order, and an index past either end clamps to that end.
TEST(SiblingOrder, MovingAChildKeepsTheOthersInOrder) {
  struct Case {
    int child;
    int index;
    std::string order;
  };
  const Case cases[] = {
      {0, 0, "abcde"},  {2, 2, "abcde"},  {4, 4, "abcde"},    // already in place
      {0, 3, "bcdae"},  {1, 4, "acdeb"},  {4, 0, "eabcd"},     // later, last, first
      {3, 1, "adbce"},  {2, 99, "abdec"}, {2, -5, "cabde"},   // earlier, clamped past both ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.child) + " -> " + std::to_string(c.index));
    Engine engine;
    engine.AddScene({"test", [](Scene&) {}});
    engine.LoadScene(0);
    Scene& scene = *engine.activeScene();
    GameObject& parent = scene.CreateGameObject("parent");
    std::vector<Transform*> children;
    for (char name : std::string("abcde"))
      children.push_back(&scene.CreateGameObject(std::string(1, name), &parent.transform()).transform());
    children[static_cast<std::size_t>(c.child)]->SetSiblingIndex(c.index);
    std::string order;
    for (int i = 0; i < parent.transform().childCount(); ++i) order += parent.transform().GetChild(i)->gameObject().name();
    EXPECT_EQ(order, c.order);
    for (int i = 0; i < parent.transform().childCount(); ++i) EXPECT_EQ(parent.transform().GetChild(i)->GetSiblingIndex(), i);
  }
}

}  // namespace
}  // namespace engine
