#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

// Writes its object's name each Update.
class Ticker : public Component {
 public:
  explicit Ticker(std::vector<std::string>* log) : _log(log) {}
  void Update() override { _log->push_back(gameObject().name()); }

 private:
  std::vector<std::string>* _log;
};

}  // namespace

TEST(DestroySweep, OldAndYoungDeadLeaveEveryListAndTheLivingKeepTheirOrder) {
  struct Case {
    std::vector<int> objects;     // destroyed whole
    std::vector<int> components;  // only the ticker destroyed
    std::vector<std::string> ticking;
  };
  const Case cases[] = {
      {{4}, {}, {"o0", "o1", "o2", "o3", "o5"}},            // the youngest dies
      {{0}, {5}, {"o1", "o2", "o3", "o4"}},                 // the oldest and the youngest
      {{2}, {1, 3}, {"o0", "o4", "o5"}},                    // a stretch in the middle
      {{}, {}, {"o0", "o1", "o2", "o3", "o4", "o5"}},       // nothing
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    Engine engine;
    engine.AddScene({"sweep", [](Scene&) {}});
    engine.LoadScene(0);
    Scene& scene = *engine.activeScene();
    std::vector<GameObject*> objects;
    for (int i = 0; i < 6; ++i) {
      GameObject& go = scene.CreateGameObject("o" + std::to_string(i));
      go.AddComponent<Ticker>(&log);
      scene.CreateGameObject("child" + std::to_string(i), &go.transform());
      objects.push_back(&go);
    }
    engine.Frame(0.1f);
    for (int i : c.objects) scene.Destroy(*objects[static_cast<std::size_t>(i)]);
    for (int i : c.components) scene.Destroy(*objects[static_cast<std::size_t>(i)]->GetComponent<Ticker>());
    // The renderer's way of asking, into a list it keeps from frame to frame, finds the same as
    // FindObjectsOfType: the doomed left out already, nothing kept from the last time.
    const auto names = [](const std::vector<Ticker*>& tickers) {
      std::vector<std::string> out;
      for (const Ticker* t : tickers) out.push_back(t->gameObject().name());
      return out;
    };
    std::vector<Ticker*> kept;
    scene.CollectObjectsOfType(kept);
    EXPECT_EQ(names(kept), c.ticking);
    EXPECT_EQ(names(kept), names(scene.FindObjectsOfType<Ticker>()));
    engine.Frame(0.1f);  // the dead go at its end
    log.clear();
    engine.Frame(0.1f);
    EXPECT_EQ(log, c.ticking);
    std::vector<std::string> found;
    for (Ticker* t : scene.FindObjectsOfType<Ticker>()) found.push_back(t->gameObject().name());
    EXPECT_EQ(found, c.ticking);
    EXPECT_EQ(scene.objects().size(), 12u - 2u * c.objects.size());
    for (const auto& o : scene.objects()) EXPECT_TRUE(o->lifeToken()) << o->name();
    // What is made after a sweep joins at the end and ticks last.
    GameObject& late = scene.CreateGameObject("late");
    late.AddComponent<Ticker>(&log);
    log.clear();
    engine.Frame(0.1f);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "late");
    objects[5]->SetActive(false);
    scene.CollectObjectsOfType(kept);
    std::vector<std::string> active = c.ticking;
    std::erase(active, "o5");
    active.push_back("late");
    EXPECT_EQ(names(kept), active) << "an inactive object's ticker is left out";
  }
}
