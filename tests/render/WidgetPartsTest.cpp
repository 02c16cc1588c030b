/*
 * Checks that render::WidgetParts reports the same widget pointers as separate GetComponent calls
 * on the same object. Both tests load a bare scene, put components on objects, and pass the result
 * of Of and that of OneByOne to ExpectSame. The first test covers many differently built objects
 * with one WidgetParts; the second keeps one object and changes it step by step. Each asks more
 * than once, so that remembered answers are checked as well as fresh ones.
 */
#include "render/WidgetParts.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

namespace {

using engine::GameObject;

// A component that is no widget at all, sitting among the widgets.
class Spinner : public engine::Component {};

// What GetComponent finds of each kind, the way the layout looked widgets up one by one.
render::Widgets OneByOne(const GameObject& o) {
  // The values fill Widgets by position, so this order has to stay in step with its fields.
  return {o.GetComponent<engine::UIRect>(),   o.GetComponent<engine::Image>(),    o.GetComponent<engine::Text>(),
          o.GetComponent<engine::Button>(),   o.GetComponent<engine::Slider>(),   o.GetComponent<engine::Joystick>(),
          o.GetComponent<engine::InputField>(), o.GetComponent<engine::ScrollView>()};
}

// Compares addresses, so a different component of the same kind counts as a mismatch. EXPECT_EQ
// carries on after a failure, so one run shows every field that differs.
void ExpectSame(const render::Widgets& got, const render::Widgets& want) {
  EXPECT_EQ(got.rect, want.rect);
  EXPECT_EQ(got.image, want.image);
  EXPECT_EQ(got.text, want.text);
  EXPECT_EQ(got.button, want.button);
  EXPECT_EQ(got.slider, want.slider);
  EXPECT_EQ(got.stick, want.stick);
  EXPECT_EQ(got.field, want.field);
  EXPECT_EQ(got.scroll, want.scroll);
}

TEST(WidgetPartsTest, FindsWhatGetComponentFinds) {
  engine::Engine engine;
  engine.AddScene({"ui", [](engine::Scene&) {}});
  engine.LoadScene(0);
  engine::Scene& scene = *engine.activeScene();
  struct Case {
    const char* what;
    std::function<void(GameObject&)> build;
  };
  // The order matters: the check at the end of the test picks the destroyed text case by its
  // index, 4. Add new cases after it or change that index.
  const std::vector<Case> cases = {
      {"nothing", [](GameObject&) {}},
      {"no widget", [](GameObject& o) { o.AddComponent<Spinner>(); }},
      {"a button with its face and label",
       [](GameObject& o) {
         o.AddComponent<engine::UIRect>();
         o.AddComponent<Spinner>();
         o.AddComponent<engine::Image>();
         o.AddComponent<engine::Button>();
         o.AddComponent<engine::Text>();
       }},
      {"two images: the first counts, switched off or not",
       [](GameObject& o) {
         o.AddComponent<engine::Image>().SetEnabled(false);
         o.AddComponent<engine::Image>();
       }},
      {"a text destroyed before a second one",
       [&scene](GameObject& o) {
         scene.Destroy(o.AddComponent<engine::Text>());
         o.AddComponent<engine::Text>();
       }},
      {"every other kind",
       [](GameObject& o) {
         o.AddComponent<engine::Slider>();
         o.AddComponent<engine::Joystick>();
         o.AddComponent<engine::InputField>();
         o.AddComponent<engine::ScrollView>();
         o.AddComponent<engine::UIRect>();
       }},
  };
  // Runs parallel to cases: objects[i] was built by cases[i].
  std::vector<GameObject*> objects;
  for (const Case& c : cases) {
    objects.push_back(&scene.CreateGameObject(c.what));
    c.build(*objects.back());
  }
  engine.Frame(1.0f / 60.0f);  // the destroyed text's OnDestroy runs
  // One instance serves all the objects, so what it learns from one is in use when it answers for
  // the next.
  render::WidgetParts parts;
  // Twice over, so the second round answers from what the first learnt of each type.
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(std::string(cases[i].what) + (round ? " (again)" : ""));
      ExpectSame(parts.Of(*objects[i]), OneByOne(*objects[i]));
    }
  }
  // ExpectSame would also pass if both sides were null, so this makes sure that a text really is
  // found.
  EXPECT_NE(parts.Of(*objects[4]).text, nullptr) << "the second text";
}

// The answers kept per object must follow its components as they come and go between frames.
TEST(WidgetPartsTest, FollowsComponentsComingAndGoing) {
  engine::Engine engine;
  engine.AddScene({"ui", [](engine::Scene&) {}});
  engine.LoadScene(0);
  engine::Scene& scene = *engine.activeScene();
  GameObject& o = scene.CreateGameObject("card");
  render::WidgetParts parts;
  // Set by the third step and read by the fourth, so those two must keep their order.
  engine::Image* image = nullptr;
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // The steps add up on the same object: by the last one it holds a rect, a text, a Spinner and a
  // button. Destroying the image and running the frame are separate steps, so the answers are
  // compared both before and after its OnDestroy.
  const std::vector<Step> steps = {
      {"bare", [] {}},
      {"a rect added", [&] { o.AddComponent<engine::UIRect>(); }},
      {"an image added", [&] { image = &o.AddComponent<engine::Image>(); }},
      {"the image destroyed", [&] { scene.Destroy(*image); }},
      {"its OnDestroy run", [&] { engine.Frame(1.0f / 60.0f); }},
      {"a text in its place", [&] { o.AddComponent<engine::Text>(); }},
      {"a button besides", [&] { o.AddComponent<Spinner>(), o.AddComponent<engine::Button>(); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    // The first call after a change, where an answer left over from the previous step would show
    // up.
    ExpectSame(parts.Of(o), OneByOne(o));
    ExpectSame(parts.Of(o), OneByOne(o));  // and from what it kept
  }
}

}  // namespace
