// The real arena's HUD laid out for phones and desktops of every shape, as the window draws it.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/arena/ArenaLoader.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/sim/GameSession.h"
#include "game/ui/CharacterUi.h"
#include "game/ui/DamageUi.h"
#include "game/ui/LeaderboardElement.h"
#include "game/ui/MenuFlow.h"
#include "game/ui/UIManager.h"
#include "render/SceneRenderer.h"
#include "render/UiLayout.h"
#include "render/UiRenderer.h"

namespace {

using render::UiBox;
using render::UiNode;

// The slack widens `outer` on every side, so rounding in the layout doesn't count as spilling out:
// against a right edge at 720, a box ending at 720.4 is inside and one ending at 720.6 is not.
bool Inside(const UiBox& inner, const UiBox& outer, float slack = 0.5f) {
  return inner.min.x >= outer.min.x - slack && inner.min.y >= outer.min.y - slack && inner.max.x <= outer.max.x + slack &&
         inner.max.y <= outer.max.y + slack;
}
// Strict comparisons, so boxes that merely share an edge don't overlap: a row ending at y = 100
// and the next one starting there pass.
bool Overlap(const UiBox& a, const UiBox& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// Screen shapes in window points: phones upright and on their side, tablets, desktops.
const glm::vec2 kShapes[] = {{720, 1280}, {1280, 720}, {390, 844}, {844, 390}, {1080, 2340}, {2340, 1080},
                             {768, 1024}, {1024, 768}, {1920, 1080}, {1000, 1000}, {480, 800}};

// A match of eight fighters under way in the shipped meadow, laid out without a window.
class HudLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const game::ArenaLoadResult arena = game::ArenaLoader::LoadFile(game::ArenaLoader::DefaultArenaPath());
    ASSERT_TRUE(arena.ok()) << arena.error;
    game::SessionOptions options;
    options.seed = 4;
    // A copy, because the loaded arena is const and the rival list is padded next. Seven rivals
    // and the player make the eight fighters asserted below; with five in the file, the last one
    // is added twice more. back() needs the file to name at least one rival.
    options.arena = *arena.data;
    while (options.arena.rivals.size() < 7) options.arena.rivals.push_back(options.arena.rivals.back());
    options.loadingTime = 1;
    _session = std::make_unique<game::GameSession>(options);
    _session->Boot();
    ASSERT_TRUE(_session->RunUntilArena());
    // The menu exists only once the arena scene is active, so this has to follow RunUntilArena.
    // The frames stepped afterwards let the match get going before fighters are counted or
    // anything is laid out.
    scene().FindObjectOfType<game::MenuFlow>()->Play();
    _session->engine().StepFrames(3);
    ASSERT_EQ(game::GameManager::Instance().characters.size(), 8u);
  }
  // Asked of the engine on each call rather than stored, since the active scene changes while the
  // session loads. Valid only once SetUp has booted the session.
  engine::Scene& scene() { return *_session->engine().activeScene(); }
  const std::vector<UiNode>& Layout(glm::vec2 window) { return Layout(window, _ui); }
  // Builds a frame for this window size first, because the layout needs that frame's camera to
  // place the nodes that hang in the world. The session isn't stepped, so one moment of the match
  // can be laid out for many shapes.
  const std::vector<UiNode>& Layout(glm::vec2 window, render::UiRenderer& ui) {
    render::RenderFrame frame;
    _sceneRenderer.Build(scene(), window, frame);
    return ui.Layout(scene(), frame.camera, window);
  }
  std::unique_ptr<game::GameSession> _session;
  render::SceneRenderer _sceneRenderer;
  render::UiRenderer _ui;  // no Dear ImGui context: layout only
};

// One pass over the nodes collects the rows and the panels around them; the comparisons wait until
// the pass is over, as they need all the boxes together.
TEST_F(HudLayoutTest, EveryLeaderboardRowShowsWholeAtEveryScreenShape) {
  const game::UIManager& ui = game::UIManager::Instance();
  for (const glm::vec2 window : kShapes) {
    SCOPED_TRACE(testing::Message() << window.x << "x" << window.y);
    const UiBox screen{glm::vec2(0.0f), window};
    std::vector<UiBox> rows, panels;
    UiBox board{}, timer{}, coins{};
    for (const UiNode& n : Layout(window)) {
      if (n.world) continue;
      if (n.object->GetComponent<game::LeaderboardElement>()) {
        rows.push_back(n.box);
        // The clip and the screen are checked separately: a row scrolled out of its list can still
        // lie within the window.
        EXPECT_TRUE(Inside(n.box, n.clip)) << "row " << rows.size() << " is cut off by its list";
        EXPECT_TRUE(Inside(n.box, screen)) << "row " << rows.size() << " is off the screen";
      }
      // Found by object name, as are the coins, so renaming either object in the arena means
      // changing it here too.
      if (n.object->name() == "Leaderboard") board = n.box;
      if (ui.timerText && n.object == &ui.timerText->gameObject()) timer = n.box;
      if (n.object->name() == "Coins") coins = n.box;
    }
    // Fatal, since rows.front() below must not be called on an empty list.
    ASSERT_EQ(rows.size(), 8u) << "a row is hidden";
    // Rows come in layout order, so comparing neighbours is enough for a stacked list. The message
    // counts from one.
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_FALSE(Overlap(rows[i - 1], rows[i])) << "rows " << i << " and " << i + 1;
    EXPECT_TRUE(Inside(timer, screen));
    EXPECT_TRUE(Inside(coins, screen));
    EXPECT_FALSE(Overlap(board, timer));
    EXPECT_FALSE(Overlap(board, coins));
    // The hero fights in the middle of the window: the table stays out of it.
    const UiBox middle{window * 0.42f, window * 0.58f};
    EXPECT_FALSE(Overlap(board, middle)) << "the leaderboard covers the play field";
    const float rowHeight = rows.front().Size().y;
    // The floor is 2.5% of the shorter side: 18 points at 720x1280, 9.75 at 390x844.
    EXPECT_GE(rowHeight, std::min(window.x, window.y) * 0.025f) << "rows too small to read";
  }
}

// Works in two halves for each shape: first that the keep-clear boxes really contain the HUD, then
// that arrows placed from many directions respect those boxes, the window's edges and each other.
TEST_F(HudLayoutTest, OffScreenArrowsNeverCoverAPanelTheJoystickOrOneAnother) {
  const game::UIManager& ui = game::UIManager::Instance();
  const float r = render::UiRenderer::kArrowRadius;
  for (const glm::vec2 window : kShapes) {
    SCOPED_TRACE(testing::Message() << window.x << "x" << window.y);
    // KeepClearBoxes and PlaceArrows are given neither the scene nor the nodes, so keep this
    // layout ahead of them and on the same `_ui`.
    const std::vector<UiNode>& nodes = Layout(window);
    const std::vector<UiBox> clear = _ui.KeepClearBoxes(window);
    // Timer, coins, leaderboard, pause button and joystick ring are all kept clear of.
    std::vector<UiBox> hud;
    for (const UiNode& n : nodes) {
      const std::string& name = n.object->name();
      if (name == "Timer" || name == "Coins" || name == "Leaderboard" || name == "PauseButton") hud.push_back(n.box);
      if (ui.joystick && n.object == &ui.joystick->gameObject()) {
        // The joystick is judged by the ring StickBase works out for this window, not by its
        // node's own box.
        hud.push_back(render::UiRenderer::StickBase(*ui.joystick, n, window));
      }
    }
    // Four found by name plus the joystick. Without this count, a missing element would simply go
    // unchecked.
    ASSERT_EQ(hud.size(), 5u) << "timer, coins, leaderboard, pause button and joystick on screen";
    for (const UiBox& h : hud) {
      bool kept = false;
      // One keep-clear box must hold the whole element; two that cover it between them don't
      // count.
      for (const UiBox& c : clear) kept = kept || Inside(h, c, 1.0f);
      EXPECT_TRUE(kept) << "a HUD element the arrows may cover, at " << h.min.x << "," << h.min.y;
    }
    const glm::vec2 centre = window * 0.5f;
    // Aims at a point 100,000 units from the centre, far outside even the 2340-point shapes, so
    // there is an edge position to read. The arrow keeps its default count, which the total at the
    // end relies on being one.
    const auto arrow = [&](float degrees) {
      const float a = glm::radians(degrees);
      render::EdgeArrow e;
      const auto edge = render::UiLayout::EdgeArrow(window, centre + glm::vec2(std::cos(a), std::sin(a)) * 1e5f, false,
                                                    render::SceneRenderer::kArrowMargin);
      e.position = edge->position;
      e.angle = edge->angle;
      return e;
    };
    // Alone in every direction; four rivals bunched in every direction; thirty all round.
    std::vector<std::vector<render::EdgeArrow>> sets;
    for (int degrees = 0; degrees < 360; degrees += 3) sets.push_back({arrow(static_cast<float>(degrees))});
    for (int degrees = 0; degrees < 360; degrees += 15) {
      const auto d = static_cast<float>(degrees);
      // The first and last arrows are identical, the hardest case to separate: the line between
      // them has no direction.
      sets.push_back({arrow(d), arrow(d + 1.0f), arrow(d - 1.0f), arrow(d)});
    }
    sets.emplace_back();
    // 47 shares no factor with 360, so the thirty angles all differ, and they arrive out of order:
    // 0, 47, 94 and, for i = 8, 16.
    for (int i = 0; i < 30; ++i) sets.back().push_back(arrow(static_cast<float>(i * 47 % 360)));
    for (const std::vector<render::EdgeArrow>& set : sets) {
      // May return fewer arrows than it was given, as one arrow can stand for several rivals
      // through its count.
      const std::vector<render::EdgeArrow> drawn = _ui.PlaceArrows(set, window);
      int counted = 0;
      for (std::size_t i = 0; i < drawn.size(); ++i) {
        const glm::vec2 at = drawn[i].position;
        counted += drawn[i].count;
        // The window shrunk by the radius, so the whole disc stays on screen and not just its
        // centre.
        EXPECT_TRUE(UiBox({glm::vec2(r), window - glm::vec2(r)}).Contains(at));
        for (const UiBox& c : clear) {
          EXPECT_GE(render::UiLayout::DistanceToBox(at, c), r - 0.01f)
              << "an arrow of " << set.size() << " at " << glm::degrees(set.front().angle) << " degrees covers the HUD";
        }
        for (std::size_t j = i + 1; j < drawn.size(); ++j) {
          // Two radii between centres means the discs at most touch. There is no tolerance here,
          // unlike the check against the HUD.
          EXPECT_GE(glm::distance(at, drawn[j].position), 2.0f * r)
              << "arrows of " << set.size() << " at " << glm::degrees(set.front().angle) << " degrees meet";
        }
      }
      // Merging is fine, dropping is not: four bunched rivals may become one arrow counting four,
      // but the sum must still be four.
      EXPECT_EQ(counted, static_cast<int>(set.size())) << "an arrow went missing";
    }
  }
}

// The same match with the window's font loaded, so texts are measured as they are drawn.
class OverheadTextTest : public HudLayoutTest {
 protected:
  void SetUp() override {
    HudLayoutTest::SetUp();
    ImGui::CreateContext();
    // Created after the context so that it can load its fonts; the base's `_ui` was constructed
    // without one. No graphics backend runs here to build the font atlas, so the next line does it
    // before any text is measured.
    _fontUi = std::make_unique<render::UiRenderer>();
    ImGui::GetIO().Fonts->Build();
  }
  void TearDown() override {
    // The renderer goes first, while the context that owns its fonts still exists.
    _fontUi.reset();
    ImGui::DestroyContext();
  }
  // The owner's bar of a world node: the world canvas' child it hangs under.
  static const engine::GameObject& BarOf(const UiNode& n) {
    // Climbs until the parent is itself a root. From Fill in Canvas > Bar > Health > Fill it
    // passes Health and stops at Bar.
    const engine::Transform* t = &n.object->transform();
    while (t->parent() && t->parent()->parent()) t = t->parent();
    return t->gameObject();
  }
  std::unique_ptr<render::UiRenderer> _fontUi;
};

TEST_F(OverheadTextTest, EveryOverheadTextIsReadableAtEveryScreenShape) {
  ASSERT_TRUE(_fontUi->fontsLoaded());
  const glm::vec2 shapes[] = {{390, 844}, {844, 390}, {1280, 720}, {720, 1280}, {360, 640}, {640, 360}};
  for (const glm::vec2 window : shapes) {
    SCOPED_TRACE(testing::Message() << window.x << "x" << window.y);
    int texts = 0;
    const game::Character& hero = *game::GameManager::Instance().player;
    for (const UiNode& n : Layout(window, *_fontUi)) {
      if (!n.world) continue;
      // Null for world nodes that don't hang under a fighter's bar, hence the check before asking
      // for the owner.
      const auto* bar = BarOf(n).GetComponent<game::CharacterUi>();
      if (n.object->name() == "Health" && bar && bar->owner() == &hero) {
        // Readable, but no bigger than it needs: the hero's bar never takes a third of the screen.
        EXPECT_LE(n.box.Size().x, std::min(window.x, window.y) / 3.0f) << "the hero's bar is huge";
      }
      const auto* text = n.object->GetComponent<engine::Text>();
      // Hidden or empty texts draw nothing, so their size doesn't matter and they don't add to the
      // count.
      if (!text || !text->isActiveAndEnabled() || text->text.empty()) continue;
      ++texts;
      const float points = _fontUi->TextPoints(n);
      EXPECT_GE(points, render::UiRenderer::kLeastTextPoints - 0.01f)
          << BarOf(n).name() << "'s " << n.object->name() << " \"" << text->text << "\" is drawn " << points << " points high";
    }
    // Guards against a loop that passes because it found nothing to measure.
    EXPECT_GT(texts, 20) << "the bars' names, levels and numbers are on screen";
  }
}

TEST_F(OverheadTextTest, DamageNumbersNeverCoverANameABarOrALevelBadge) {
  // Hits on the hero and on two rivals, numbers landing where the game puts them, looked at as
  // they rise and fade.
  game::UIManager& ui = game::UIManager::Instance();
  std::vector<game::Character*> victims;
  for (auto& c : game::GameManager::Instance().characters) {
    if (c && victims.size() < 3) victims.push_back(c.Get());
  }
  // Two of them side by side, so one's number can land on the other's bar.
  victims[1]->transform().SetPosition(victims[0]->transform().position() + glm::vec3(1.2f, 0.0f, 0.4f));
  const glm::vec2 shapes[] = {{390, 844}, {844, 390}, {1280, 720}, {720, 1280}};
  for (int wave = 0; wave < 6; ++wave) {
    for (game::Character* v : victims) {
      for (int k = 0; k < 4; ++k) ui.SpawnDamageUi(v->transform(), 10 + 10 * k);
    }
    // Each wave is seen five frames after it spawns, alongside what remains of earlier ones; by
    // the sixth look the first wave is thirty frames old.
    _session->engine().StepFrames(5);
    for (const glm::vec2 window : shapes) {
      SCOPED_TRACE(testing::Message() << window.x << "x" << window.y << ", wave " << wave);
      // These point into the list Layout returns by reference, so they are used up before the next
      // shape is laid out.
      std::vector<const UiNode*> numbers, bars;
      for (const UiNode& n : Layout(window, *_fontUi)) {
        if (!n.world) continue;
        // Tested before the Text branch: a damage number carries a Text too and would otherwise be
        // taken for part of a bar.
        if (n.object->GetComponent<game::DamageUi>()) {
          numbers.push_back(&n);
        } else if (n.object->GetComponent<engine::Text>() || n.object->GetComponent<engine::Image>() ||
                   n.object->GetComponent<engine::Slider>()) {
          bars.push_back(&n);
        }
      }
      // Three victims with four numbers each from the newest wave; older waves may add more.
      ASSERT_GE(numbers.size(), 12u) << "the numbers are up";
      for (const UiNode* number : numbers) {
        for (const UiNode* part : bars) {
          const bool shown = part->object->GetComponent<engine::Text>() ? !part->object->GetComponent<engine::Text>()->text.empty()
                                                                        : true;
          if (!shown) continue;
          EXPECT_FALSE(render::UiLayout::Overlap(number->box, part->box))
              << "\"" << number->object->GetComponent<engine::Text>()->text << "\" covers " << BarOf(*part).name() << "'s "
              << part->object->name();
        }
      }
    }
  }
}

}  // namespace
