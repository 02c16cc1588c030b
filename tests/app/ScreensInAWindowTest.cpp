#include <algorithm>
#include <cmath>
#include <ostream>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "app/WindowedGame.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/mobs/Mob.h"
#include "game/ui/DeathEffects.h"
#include "game/ui/FirstMatchHint.h"
#include "game/ui/MenuFlow.h"
#include "game/ui/MobUi.h"
#include "game/ui/OutcomePanel.h"
#include "game/ui/PausePanel.h"
#include "game/ui/SettingsPanel.h"
#include "game/ui/UIManager.h"
#include "game/ui/WaterWarning.h"
#include "render/Renderer.h"
#include "render/UiRenderer.h"
#include "support/OffscreenWindow.h"
#include "support/ShippedArenaWindow.h"
#include "support/WindowInput.h"

// Every moment a player sees, staged in the shipped arena through the game's own API in a real
// window, in portrait and landscape: the menu, the first match's start, a fight, a cut, the
// warning by the shore, a drowning, each way a match
// ends, the pause panel and the settings. Each is written to <build>/screens/<moment>_<shape>.png
// to be looked at; what a test can see in them is checked here.
namespace {

using game::Character;
using game::GameManager;
using game::OutcomePanel;
using game::UIManager;

struct Shape {
  const char* name;
  glm::ivec2 size;
};
const Shape kShapes[] = {{"portrait", {720, 1280}}, {"landscape", {1280, 720}}};

enum class Ending { Victory, CutDown, Drowned, Mob, TimeUp, GaveUp };

struct EndingCase {
  Ending ending;
  const char* name;   ///< the outcome screen's file name
  const char* title;  ///< what the panel's title says
  const char* reason;  ///< what its reason line starts with
};
const EndingCase kEndings[] = {
    {Ending::Victory, "victory", "VICTORY!", "Last one standing"},
    {Ending::CutDown, "cut_down", "DEFEATED", "Cut down by "},
    {Ending::Drowned, "drowned", "DEFEATED", "Drowned in the water"},
    {Ending::Mob, "mob", "DEFEATED", "Defeated by a monster"},
    {Ending::TimeUp, "time_up", "TIME UP", "Time up: you ranked #"},
    {Ending::GaveUp, "gave_up", "GAVE UP", "You left the match"},
};

// The lowest and highest point of a renderer's drawn mesh, in the world.
std::pair<float, float> DrawnHeight(const engine::MeshRenderer& r) {
  float lo = 1e9f, hi = -1e9f;
  if (!r.mesh) return {lo, hi};
  const glm::mat4& m = r.transform().localToWorldMatrix();
  for (const glm::vec3& p : r.mesh->positions) {
    const float y = (m * glm::vec4(p, 1.0f)).y;
    lo = std::min(lo, y);
    hi = std::max(hi, y);
  }
  return {lo, hi};
}

// The highest drawn point of a fighter's look (its body parts, not its sword).
float LookTop(const Character& c) {
  std::vector<engine::MeshRenderer*> parts;
  c.animator->gameObject().GetComponentsInChildren(parts, true);
  float top = -1e9f;
  for (const engine::MeshRenderer* r : parts) {
    if (r->enabled() && r->gameObject().activeInHierarchy()) top = std::max(top, DrawnHeight(*r).second);
  }
  return top;
}

// The shipped arena in a window of one shape, with the moves a staging needs.
class Stage {
 public:
  explicit Stage(const Shape& shape) : w(5, false, shape.size), _shape(shape.name) {}

  bool ready() const { return w.session && w.game; }
  engine::Scene& scene() { return *w.engine().activeScene(); }
  GameManager& match() { return GameManager::Instance(); }
  Character& hero() { return *match().player; }
  std::vector<Character*> rivals() {
    std::vector<Character*> out;
    for (auto& c : match().characters)
      if (c && !c->isPlayer) out.push_back(c.Get());
    return out;
  }
  OutcomePanel& outcome() { return *scene().FindObjectOfType<OutcomePanel>(); }
  game::PausePanel& pause() { return *scene().FindObjectOfType<game::PausePanel>(); }

  void Step(int frames) { w.Step(frames); }
  /// Frames until `done` holds, at most `seconds` of them; false on time-out.
  bool StepUntil(const std::function<bool()>& done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
      if (done()) return true;
      Step(1);
    }
    return done();
  }

  /// Writes <build>/screens/<moment>_<shape>.png.
  void Shoot(const std::string& moment) {
    const std::filesystem::path dir = std::filesystem::path(WHIRL_BINARY_DIR) / "screens";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (moment + "_" + _shape + ".png")).string();
    EXPECT_TRUE(w.game->SaveScreenshot(path)) << path;
  }

  /// Taps a widget where the window shows it.
  void Tap(const engine::Component& c) {
    const glm::vec2 window(w.game->window().Size());
    for (const render::UiNode& n : w.game->ui().Layout(scene(), w.game->frame().camera, window)) {
      if (n.object == &c.gameObject()) {
        app::test::PushTap(n.box.Center());
        Step(2);
        return;
      }
    }
    ADD_FAILURE() << c.gameObject().name() << " is not on screen";
  }

  /// From the menu into the match, as the play button does, and a second and a half of it.
  void Play() {
    scene().FindObjectOfType<game::MenuFlow>()->Play();
    Step(90);
    ASSERT_EQ(match().currentGameState, GameManager::GameState::Gameplay);
  }

  /// Puts a fighter at `at` (its agent too).
  static void Place(Character& c, glm::vec3 at) {
    c.transform().SetPosition(at);
    if (auto* agent = c.agent(); agent && agent->enabled()) agent->Warp(at);
  }

  app::test::ShippedArenaWindow w;

 private:
  std::string _shape;
};

// Test names and failures say which moment and shape, not the bytes of the case.
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }

class ScreensInAWindow : public ::testing::TestWithParam<std::tuple<EndingCase, Shape>> {
 protected:
  static void SetUpTestSuite() { render::test::UseOffscreenVideo(); }
};

// A strong rival cuts a weak one down in front of the hero: the top half flies off, lands on
// the ground and lies on it, not above it.
void StageACut(Stage& s) {
  std::vector<Character*> rivals = s.rivals();
  ASSERT_GE(rivals.size(), 2u);
  Character& strong = *rivals[0];
  Character& weak = *rivals[1];
  strong.LevelData().GainExperience(3000);
  weak.GetHealthData().CurrentHealth = 1;
  const glm::vec3 hero = s.hero().transform().position();
  Stage::Place(strong, hero + glm::vec3(-1.2f, 0.0f, 5.0f));
  Stage::Place(weak, hero + glm::vec3(0.6f, 0.0f, 5.0f));
  std::vector<engine::GameObject*> pieces;
  weak.OnSliced.Subscribe([&pieces](const std::vector<engine::GameObject*>& p) { pieces = p; });
  // A weak fighter runs from a strong one: it is brought back within reach now and then.
  int frame = 0;
  ASSERT_TRUE(s.StepUntil(
      [&] {
        if (!weak.IsDead() && ++frame % 20 == 0) Stage::Place(weak, strong.transform().position() + glm::vec3(1.6f, 0.0f, 0.0f));
        return weak.IsDead();
      },
      8.0))
      << "the strong rival never cut the weak one";
  ASSERT_TRUE(s.StepUntil([&] { return pieces.size() >= 2; }, 0.5)) << "the cut never came back";
  engine::GameObject& upper = *pieces[1];
  auto* drawn = upper.GetComponent<engine::MeshRenderer>();
  ASSERT_TRUE(drawn);
  const float startBottom = DrawnHeight(*drawn).first;
  s.Step(8);
  s.Shoot("cut");
  const auto* body = upper.GetComponent<engine::Rigidbody>();
  ASSERT_TRUE(body);
  EXPECT_GT(glm::length(body->velocity()), 1.0f) << "the top half is moving a few frames after the cut";
  EXPECT_GT(DrawnHeight(*drawn).first, std::max(startBottom, 0.0f) + 0.05f) << "and it is in the air";

  // Landed: it lies on the grass (give or take its roll), not on a cushion of air.
  s.Step(80);
  ASSERT_TRUE(upper.activeInHierarchy());
  s.Shoot("cut_landed");
  EXPECT_LT(std::abs(body->velocity().y), 1.0f) << "it has come down (it may still roll)";
  EXPECT_NEAR(DrawnHeight(*drawn).first, 0.0f, 0.12f) << "its lowest point rests on the ground";
}

// Ends the match `how`; `since` is how many frames it has stepped since the outcome.
void End(Stage& s, Ending how, int& since) {
  since = 0;
  Character& hero = s.hero();
  switch (how) {
    case Ending::Victory:
      // A newcomer's first match opens with the how-to-play hint, and the mobs above the
      // hero's level carry their skull.
      {
        auto* hint = s.scene().FindObjectOfType<game::FirstMatchHint>();
        ASSERT_TRUE(hint);
        EXPECT_TRUE(hint->visible()) << "fresh progress: the first match";
        int marked = 0;
        for (auto& m : s.match().mobs) {
          auto* bar = m && m->mobUi() ? m->mobUi()->GetComponent<game::MobUi>() : nullptr;
          if (bar && bar->showsDanger()) ++marked;
        }
        EXPECT_GT(marked, 0);
        s.Shoot("first_match");
      }
      // Two rivals fight it out by the hero first: the fight, seen.
      {
        std::vector<Character*> rivals = s.rivals();
        ASSERT_GE(rivals.size(), 2u);
        const glm::vec3 at = hero.transform().position();
        Stage::Place(*rivals[0], at + glm::vec3(-1.5f, 0.0f, 3.5f));
        Stage::Place(*rivals[1], at + glm::vec3(1.5f, 0.0f, 3.5f));
        s.Step(40);
        s.Shoot("fight");
      }
      // The hero's blows finish every rival; the last one's fall is the victory.
      for (Character* r : s.rivals()) {
        r->TakeDamage(100000, &hero);
        s.Step(1);
      }
      break;
    case Ending::CutDown: {
      StageACut(s);
      if (::testing::Test::HasFatalFailure()) return;
      Character* strongest = nullptr;
      for (Character* r : s.rivals())
        if (!strongest || r->LevelData().Level() > strongest->LevelData().Level()) strongest = r;
      ASSERT_TRUE(strongest);
      hero.GetHealthData().CurrentHealth = 1;
      Stage::Place(*strongest, hero.transform().position() + glm::vec3(0.8f, 0.0f, 0.8f));
      ASSERT_TRUE(s.StepUntil([&] { return hero.IsDead(); }, 8.0)) << "the strong rival never reached the hero";
      break;
    }
    case Ending::Drowned: {
      // Walked into the west pond with the keys, as a player would.
      Stage::Place(hero, {-19.0f, 0.0f, 2.0f});
      s.Step(2);
      app::test::PushKeyState(SDL_SCANCODE_A, true);
      // On the way, a stride from the shore: the warning glows and pulses before the water.
      auto* warning = s.scene().FindObjectOfType<game::WaterWarning>();
      ASSERT_TRUE(warning);
      ASSERT_TRUE(s.StepUntil([&] { return warning->closeness() >= 0.7f || hero.IsDead(); }, 6.0));
      EXPECT_FALSE(hero.IsDead()) << "the warning came too late";
      EXPECT_TRUE(warning->label->activeSelf());
      s.Shoot("shore_warning");
      const bool drowned = s.StepUntil([&] { return hero.IsDead(); }, 6.0);
      app::test::PushKeyState(SDL_SCANCODE_A, false);
      ASSERT_TRUE(drowned) << "the hero never reached the water";
      const float top = LookTop(hero);
      s.Step(12);
      s.Shoot("drowning_splash");
      int splashing = 0;
      for (auto& fx : s.scene().FindObjectOfType<game::DeathEffects>()->splashes)
        if (fx && fx->isPlaying()) ++splashing;
      EXPECT_EQ(splashing, 1) << "the water splashes up";
      s.Step(18);
      s.Shoot("drowning_sinking");
      EXPECT_LT(LookTop(hero), top) << "the body is going under";
      s.Step(28);
      since = 58;
      EXPECT_LT(LookTop(hero), 0.0f) << "by the end of the sinking the whole body is below the water line";
      EXPECT_EQ(s.outcome().visibility(), 0.0f) << "the panel waits for the body to go under";
      return;
    }
    case Ending::Mob: {
      // Left with a sliver of health among the golems.
      hero.GetHealthData().CurrentHealth = 1;
      game::Mob* golem = nullptr;
      for (auto& m : s.match().mobs)
        if (m && (!golem || m->transform().position().z < golem->transform().position().z)) golem = m.Get();
      ASSERT_TRUE(golem);
      Stage::Place(hero, golem->transform().position() + glm::vec3(1.2f, 0.0f, 0.0f));
      ASSERT_TRUE(s.StepUntil([&] { return hero.IsDead(); }, 10.0)) << "no mob struck the hero";
      break;
    }
    case Ending::TimeUp: {
      // A rival ahead on experience, and the clock near its end.
      s.rivals().front()->LevelData().GainExperience(2000);
      UIManager::Instance().currentTime = 2.0f;
      ASSERT_TRUE(s.StepUntil([] { return UIManager::Instance().outcome().has_value(); }, 5.0)) << "the clock never ran out";
      break;
    }
    case Ending::GaveUp: {
      game::PausePanel& pause = s.pause();
      s.Tap(*pause.pauseButton);
      s.Step(12);
      ASSERT_TRUE(pause.paused());
      s.Shoot("pause");
      s.Tap(*pause.settingsButton);
      ASSERT_TRUE(pause.settings->isOpen());
      s.Step(10);
      s.Shoot("settings");
      app::test::PushKey(SDL_SCANCODE_ESCAPE);
      s.Step(2);
      ASSERT_FALSE(pause.settings->isOpen());
      s.Tap(*pause.giveUpButton);
      s.Tap(*pause.giveUpButton);  // the second tap confirms
      break;
    }
  }
  ASSERT_TRUE(UIManager::Instance().outcome().has_value());
}

TEST_P(ScreensInAWindow, StagesTheMomentAndItsOutcomeScreen) {
  const auto& [ending, shape] = GetParam();
  Stage s(shape);
  ASSERT_TRUE(s.w.session) << s.w.error;
  if (!s.w.game) GTEST_SKIP() << "no OpenGL ES 3 window: " << s.w.error;
  ASSERT_TRUE(s.w.OpenArena()) << "the arena never opened";
  if (ending.ending == Ending::GaveUp) {
    s.Step(20);
    s.Shoot("menu");
  }
  s.Play();
  if (HasFatalFailure()) return;

  int since = 0;
  End(s, ending.ending, since);
  if (HasFatalFailure()) return;
  OutcomePanel& panel = s.outcome();
  ASSERT_TRUE(s.StepUntil([&] { return UIManager::Instance().outcome().has_value(); }, 2.0));

  // The death plays out first: nothing of the panel shows for most of a second.
  const int shown = UIManager::Instance().outcome()->won ? 1 : 0;
  OutcomePanel::Content& c = panel.panels[shown];
  for (; since + 12 <= 54; since += 12) {
    s.Step(12);
    EXPECT_EQ(panel.visibility(), 0.0f) << "at frame " << since + 12 << " after the outcome";
    EXPECT_EQ(c.title->color.a, 0.0f);
  }

  // Half-way through the count, the HUD's coins count along with the panel's.
  ASSERT_TRUE(s.StepUntil([&] { return panel.visibility() >= 1.0f; }, 2.0));
  s.Step(20);
  const std::string counting = c.coins->text;
  const std::string total = counting.substr(counting.find('(') + 1, counting.find(')') - counting.find('(') - 1);
  EXPECT_EQ(UIManager::Instance().coinText->text, total) << "the panel shows " << counting;

  s.Step(60);
  s.Shoot("outcome_" + std::string(ending.name));
  EXPECT_EQ(c.title->text, ending.title);
  EXPECT_EQ(c.reason->text.rfind(ending.reason, 0), 0u) << c.reason->text;
  EXPECT_EQ(UIManager::Instance().coinText->text, std::to_string(panel.summary().coinsAfter)) << "the count ends at the balance";
}

// Where the stick's knob shows in `image` near `expected` (window points): the centre of the
// pixels of the knob's inner disc within `search` points of it, and how many there are.
struct FoundKnob {
  glm::vec2 centre{0.0f};
  int pixels = 0;
};
FoundKnob FindKnob(const render::Image& image, glm::vec2 expected, float density, float search) {
  const glm::vec4 want = render::UiRenderer::kStickKnobCentre * 255.0f;
  FoundKnob found;
  glm::vec2 sum(0.0f);
  const glm::ivec2 lo = glm::max(glm::ivec2((expected - search) * density), glm::ivec2(0));
  const glm::ivec2 hi = glm::min(glm::ivec2((expected + search) * density), glm::ivec2(image.width - 1, image.height - 1));
  for (int y = lo.y; y <= hi.y; ++y) {
    for (int x = lo.x; x <= hi.x; ++x) {
      const glm::vec4 c(image.At(x, y));
      if (std::abs(c.r - want.r) > 6.0f || std::abs(c.g - want.g) > 6.0f || std::abs(c.b - want.b) > 6.0f) continue;
      sum += glm::vec2(x, y) + 0.5f;
      ++found.pixels;
    }
  }
  if (found.pixels > 0) found.centre = sum / static_cast<float>(found.pixels) / density;
  return found;
}

class PressedStickInAWindow : public ::testing::TestWithParam<Shape> {
 protected:
  static void SetUpTestSuite() { render::test::UseOffscreenVideo(); }
};

// The mouse held down at the bottom left, the bottom right and the middle of the lower half, then
// moved: what the window shows, read back from its pixels, has the stick's knob under the
// pointer, where the base was drawn when the press began and where the pointer went after.
TEST_P(PressedStickInAWindow, DrawsTheStickUnderThePointer) {
  const Shape& shape = GetParam();
  Stage s(shape);
  ASSERT_TRUE(s.w.session) << s.w.error;
  if (!s.w.game) GTEST_SKIP() << "no OpenGL ES 3 window: " << s.w.error;
  ASSERT_TRUE(s.w.OpenArena()) << "the arena never opened";
  s.Play();
  if (HasFatalFailure()) return;
  const glm::vec2 window(s.w.game->window().Size());
  const float density = s.w.game->window().PixelDensity();
  struct Press {
    const char* where;
    glm::vec2 share;  // of the window
  };
  const Press presses[] = {{"left", {0.14f, 0.88f}}, {"right", {0.86f, 0.88f}}, {"middle", {0.5f, 0.64f}}};
  // The knob's inner disc is about 31 canvas units across its radius; the canvas is at least
  // half a point per unit on these windows: count on a third of its area at least.
  const float scale = std::min(window.x / 720.0f, window.y / 960.0f);
  const float minPixels = 0.33f * 3.14159f * std::pow(31.0f * scale * density, 2.0f);
  for (const Press& p : presses) {
    SCOPED_TRACE(p.where);
    const glm::vec2 down = glm::round(p.share * window);
    const glm::vec2 moved = down + glm::vec2(std::round(28.0f * scale), std::round(-22.0f * scale));
    app::test::PushMouse(SDL_MOUSEBUTTONDOWN, down);
    s.Step(3);
    FoundKnob k = FindKnob(s.w.game->renderer().ReadPixels(), down, density, 90.0f);
    EXPECT_GE(k.pixels, minPixels) << "no knob drawn near the press at " << down.x << "," << down.y;
    EXPECT_LT(glm::distance(k.centre, down), 3.0f) << "knob and base drawn at " << k.centre.x << "," << k.centre.y
                                                   << " for a press at " << down.x << "," << down.y;
    app::test::PushMouse(SDL_MOUSEMOTION, moved);
    s.Step(3);
    k = FindKnob(s.w.game->renderer().ReadPixels(), moved, density, 90.0f);
    EXPECT_GE(k.pixels, minPixels) << "no knob drawn near the pointer at " << moved.x << "," << moved.y;
    EXPECT_LT(glm::distance(k.centre, moved), 3.0f) << "knob drawn at " << k.centre.x << "," << k.centre.y
                                                    << " for the pointer at " << moved.x << "," << moved.y;
    s.Shoot(std::string("stick_") + p.where);
    app::test::PushMouse(SDL_MOUSEBUTTONUP, moved);
    s.Step(3);
  }
}

const Shape kStickShapes[] = {kShapes[0], kShapes[1], {"phone_portrait", {390, 844}}, {"phone_landscape", {844, 390}}};
INSTANTIATE_TEST_SUITE_P(Shapes, PressedStickInAWindow, ::testing::ValuesIn(kStickShapes),
                         [](const ::testing::TestParamInfo<Shape>& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(Moments, ScreensInAWindow, ::testing::Combine(::testing::ValuesIn(kEndings), ::testing::ValuesIn(kShapes)),
                         [](const ::testing::TestParamInfo<std::tuple<EndingCase, Shape>>& p) {
                           return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
                         });

}  // namespace
