#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>
#include <fmt/format.h>
#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "app/WindowedGame.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/ui/CardReveal.h"
#include "game/ui/MenuFlow.h"
#include "game/ui/UIManager.h"
#include "game/ui/UnlockConfirm.h"
#include "render/UiRenderer.h"
#include "support/OffscreenWindow.h"
#include "support/ShippedArenaWindow.h"
#include "support/WindowInput.h"

// The menu's card row and its UNLOCK button as a player meets them in a real window: the row
// opens on the chosen card, says which way it scrolls, and a purchase asks once more before it
// spends, then brings the new card into view. Pictures go to <build>/screens/.
namespace {

using app::test::PushKey;
using app::test::PushTap;
using game::GameManager;
using game::UIManager;

constexpr int kCards = 8;

class CardRowInAWindow : public ::testing::TestWithParam<glm::ivec2> {
 protected:
  static void SetUpTestSuite() { render::test::UseOffscreenVideo(); }

  void SetUp() override {
    w = std::make_unique<app::test::ShippedArenaWindow>(6, false, GetParam());
    ASSERT_TRUE(w->session) << w->error;
    if (!w->game) GTEST_SKIP() << "no OpenGL ES 3 window: " << w->error;
  }

  std::string shape() const { return GetParam().x < GetParam().y ? "portrait" : "landscape"; }
  engine::Scene& scene() { return *w->engine().activeScene(); }
  UIManager& ui() { return UIManager::Instance(); }
  glm::vec2 window() const { return glm::vec2(w->game->window().Size()); }
  const std::vector<render::UiNode>& Layout() { return w->game->ui().Layout(scene(), w->game->frame().camera, window()); }

  /// Cards `unlocked` of eight, card `chosen` picked, and coins to spend, as a stored progress.
  void Store(const std::vector<int>& unlocked, int chosen) {
    engine::Preferences& prefs = w->engine().preferences();
    for (int i = 0; i < kCards; ++i)
      prefs.SetInt(fmt::format("CharacterUnlocked_{}", i), std::find(unlocked.begin(), unlocked.end(), i) != unlocked.end());
    prefs.SetInt("SelectedCharacterIndex", chosen);
    prefs.SetInt("Coin", 900);
  }

  /// Where the row's card `index` is laid out, and the row's scroll hint; false when either is missing.
  bool Row(int index, render::UiBox& card, render::ScrollHint& hint) {
    engine::Transform& content = *ui().scrollViewContentCharacter;
    const auto* view = content.parent()->gameObject().GetComponent<engine::ScrollView>();
    const engine::GameObject* wanted = &content.GetChild(index)->gameObject();
    bool found = false;
    for (const render::UiNode& n : Layout()) {
      if (n.object == wanted) {
        card = n.box;
        found = true;
      }
    }
    for (const render::ScrollHint& h : w->game->ui().ScrollHints()) {
      if (h.view == view) {
        hint = h;
        return found;
      }
    }
    return false;
  }

  /// Card `index` lies wholly inside the row's view, and the row shows a sign on exactly the
  /// ends past which more cards wait.
  void ExpectInView(int index, bool before, bool after) {
    render::UiBox card;
    render::ScrollHint h;
    ASSERT_TRUE(Row(index, card, h)) << "card " << index << " or its row is not laid out";
    EXPECT_GE(card.min.x, h.box.min.x - 0.5f) << "card " << index << " is cut on the left";
    EXPECT_LE(card.max.x, h.box.max.x + 0.5f) << "card " << index << " is cut on the right";
    EXPECT_EQ(h.before, before) << "the sign at the row's left end";
    EXPECT_EQ(h.after, after) << "the sign at the row's right end";
  }

  void Tap(const engine::Component& c) {
    for (const render::UiNode& n : Layout()) {
      if (n.object == &c.gameObject()) {
        PushTap(n.box.Center());
        w->Step(2);
        return;
      }
    }
    ADD_FAILURE() << c.gameObject().name() << " is not on screen";
  }

  void Shoot(const std::string& moment) {
    const std::filesystem::path dir = std::filesystem::path(WHIRL_BINARY_DIR) / "screens";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (moment + "_" + shape() + ".png")).string();
    EXPECT_TRUE(w->game->SaveScreenshot(path)) << path;
  }

  int Unlocked() {
    const auto& flags = ui().unlockedCharacters();
    return static_cast<int>(std::count(flags.begin(), flags.end(), true));
  }

  std::unique_ptr<app::test::ShippedArenaWindow> w;
};

TEST_P(CardRowInAWindow, TheRowOpensOnTheChosenCardAndSaysWhichWayItScrolls) {
  // Every card, the seventh chosen: it shows whole, and only the left end has more.
  Store({0, 1, 2, 3, 4, 5, 6, 7}, 6);
  ASSERT_TRUE(w->OpenArena()) << "the arena never opened";
  w->Step(20);
  ExpectInView(6, true, false);
  Shoot("cards_chosen");

  // Back from a match (the arena loads again) with the fourth chosen: more on both sides.
  Store({0, 1, 2, 3, 4, 5, 6, 7}, 3);
  w->engine().LoadScene(1);
  w->Step(20);
  ExpectInView(3, true, true);

  // The first chosen: the row starts at its left end, and says there is more to the right.
  Store({0, 1, 2, 3, 4, 5, 6, 7}, 0);
  w->engine().LoadScene(1);
  w->Step(20);
  ExpectInView(0, false, true);
}

TEST_P(CardRowInAWindow, UnlockAsksOnceMoreThenRevealsTheCardBeyondTheView) {
  // The two locked cards lie past the right end of the view while the first card is chosen.
  Store({0, 1, 2, 3, 4, 5}, 0);
  ASSERT_TRUE(w->OpenArena()) << "the arena never opened";
  w->Step(20);
  ExpectInView(0, false, true);
  engine::Button& unlock = *ui().openCharacterButton;
  const auto& label = *unlock.gameObject().GetComponentInChildren<engine::Text>();
  const int coins = GameManager::Instance().coin;
  const int price = GameManager::Instance().coinCharUnlockAmount;

  // A tap asks; a tap beside the menu takes the question back; nothing was spent.
  Tap(unlock);
  EXPECT_TRUE(ui().unlockAsking());
  EXPECT_EQ(label.text, game::UnlockConfirm::kAskText);
  Shoot("unlock_asking");
  PushTap(window().x < window().y ? glm::vec2(window().x * 0.5f, window().y * 0.25f)
                                  : glm::vec2(window().x * 0.25f, window().y * 0.5f));
  w->Step(2);
  EXPECT_FALSE(ui().unlockAsking()) << "a tap on the arena cancels";
  EXPECT_EQ(label.text, "UNLOCK");
  EXPECT_EQ(GameManager::Instance().coin, coins);
  EXPECT_EQ(Unlocked(), 6);

  // Enter on the focused UNLOCK needs two presses too: up to the top, then down to its row.
  for (int i = 0; i < 8; ++i) {
    PushKey(SDL_SCANCODE_UP);
    w->Step(1);
  }
  for (int i = 0; i < 3; ++i) {
    PushKey(SDL_SCANCODE_DOWN);
    w->Step(1);
  }
  ASSERT_EQ(w->game->ui().navigator().focused(), &unlock);
  PushKey(SDL_SCANCODE_RETURN);
  w->Step(2);
  EXPECT_TRUE(ui().unlockAsking());
  EXPECT_EQ(Unlocked(), 6) << "one Enter spends nothing";
  PushKey(SDL_SCANCODE_RETURN);
  w->Step(2);
  EXPECT_FALSE(ui().unlockAsking());
  ASSERT_EQ(Unlocked(), 7) << "the second Enter buys";
  EXPECT_EQ(GameManager::Instance().coin, coins - price);
  const int bought = ui().unlockedCharacters()[6] ? 6 : 7;

  // The row glides to the new card: it ends wholly in view, the left end now showing more.
  w->Step(static_cast<int>(game::CardReveal::kScrollSeconds * 60.0f) + 6);
  ExpectInView(bought, true, false);
  Shoot("unlock_revealed");
}

INSTANTIATE_TEST_SUITE_P(Shapes, CardRowInAWindow, ::testing::Values(glm::ivec2(720, 1280), glm::ivec2(1280, 720)),
                         [](const ::testing::TestParamInfo<glm::ivec2>& p) {
                           return std::string(p.param.x < p.param.y ? "portrait" : "landscape");
                         });

}  // namespace
