/*
 * Builds a small scene holding a game manager, a UI manager and the HUD from HudFactory, then
 * checks what the widgets show as a match runs. A test drives the match through StartGame and
 * EndMatch on the GameManager, advances the clock with Simulate or StepFrames, and reads the
 * widgets back through the UIManager. Both managers are reached as singletons, so a test keeps one
 * fixture alive at a time and the table tests build a new one for each case. Widget changes that
 * come from running frames show only after the world has been stepped.
 */
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/ui/HudFactory.h"
#include "game/ui/UIManager.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

// The match settings are assigned inside the scene builder, before HudFactory::Build runs and
// before a test can step the world. Tests vary just the countdown and the unlock price; the win
// and loss payouts stay at 100 and 25, which the coin sums below rely on.
struct HudFixture {
  explicit HudFixture(int countdown = 60, int unlockPrice = 200)
      : world([countdown, unlockPrice](engine::Scene& s) {
          auto& gm = s.CreateGameObject("GameManager").AddComponent<GameManager>();
          gm.coinWinAmount = 100;
          gm.coinLoseAmount = 25;
          gm.coinCharUnlockAmount = unlockPrice;
          gm.countdownSeconds = countdown;
          gm.cardCount = 8;
          auto& ui = s.CreateGameObject("UIManager").AddComponent<UIManager>();
          // The count of eight also goes into cardCount and HudFactory::Build, so the three change
          // together. The seven unlocks in the UnlockButton test depend on it too.
          ui.characters.resize(8);  // eight cards (no hero in this scene)
          HudFactory::Build(s, ui, 8);
        }) {}
  test::SceneFixture world;
  UIManager& ui() { return UIManager::Instance(); }
  GameManager& gm() { return GameManager::Instance(); }
};

TEST(MatchTimer, ShowsTheFullTimeOnTheMenuAndCountsFromStartGame) {
  struct Case {
    int countdown;
    double onMenu;  ///< seconds spent on the menu before StartGame
    double after;   ///< seconds of the match
    std::string shown;
  };
  // The shown time depends on the countdown and the match seconds alone: 60 s with 30 s of menu
  // and 1 s of match gives 00:59, and 125 s splits into 2 x 60 + 5, so 02:05.
  const Case cases[] = {{60, 0.0, 0.0, "01:00"},   {60, 30.0, 0.0, "01:00"},  {60, 30.0, 1.0, "00:59"},
                        {60, 120.0, 59.0, "00:01"}, {60, 120.0, 60.0, "00:00"}, {90, 95.0, 0.0, "01:30"},
                        {90, 95.0, 10.0, "01:20"},  {125, 0.0, 0.0, "02:05"}};
  for (const Case& c : cases) {
    HudFixture hud(c.countdown);
    hud.world.Simulate(c.onMenu);
    EXPECT_EQ(hud.ui().timerText->text, fmt::format("{:02}:{:02}", c.countdown / 60, c.countdown % 60)) << "on the menu after " << c.onMenu;
    hud.gm().StartGame();
    hud.world.Simulate(c.after);
    EXPECT_EQ(hud.ui().timerText->text, c.shown) << c.countdown << " s, " << c.onMenu << " s on the menu, " << c.after
                                                 << " s into the match";
  }
}

TEST(WorldBars, WaitOffScreenOnTheMenuAndShowWithTheMatch) {
  HudFixture hud;
  hud.world.Simulate(1.0);
  ASSERT_TRUE(hud.ui().worldCanvas);
  engine::GameObject& bars = hud.ui().worldCanvas->gameObject();
  // The canvas component is switched off while its object stays active, so the test looks at the
  // two states separately.
  const auto* canvas = bars.GetComponent<engine::Canvas>();
  ASSERT_TRUE(canvas);
  EXPECT_FALSE(canvas->isActiveAndEnabled()) << "the menu shows no bars";
  EXPECT_TRUE(bars.activeInHierarchy()) << "only the drawing waits: the bars themselves keep running";
  hud.gm().StartGame();
  hud.world.Simulate(0.1);
  EXPECT_TRUE(canvas->isActiveAndEnabled()) << "the match shows them";
}

TEST(MatchTimer, RunsOutOnlyAFullMatchAfterStartGameEvenAfterALongMenu) {
  HudFixture hud(60);
  hud.world.Simulate(100.0);  // longer than the match: a clock started at load would be done
  EXPECT_EQ(hud.ui().timerText->text, "01:00");
  hud.gm().StartGame();
  // This leaves 0.5 s, which still shows as a whole second. The next step goes to 60.5 s, past the
  // end, and the text must stop at 00:00.
  hud.world.Simulate(59.5);
  EXPECT_EQ(hud.ui().timerText->text, "00:01");
  hud.world.Simulate(1.0);
  EXPECT_EQ(hud.ui().timerText->text, "00:00");
}

TEST(MatchTimer, FreezesAtTheOutcome) {
  HudFixture hud(60);
  hud.gm().StartGame();
  hud.world.Simulate(10.5);
  EXPECT_EQ(hud.ui().timerText->text, "00:50");
  hud.gm().EndMatch(false, OutcomeReason::HeroDied);
  // A clock still running would have 60 - 40.5 = 19.5 s left by now and show 00:20.
  hud.world.Simulate(30.0);
  EXPECT_EQ(hud.ui().timerText->text, "00:50");
  EXPECT_EQ(hud.ui().outcome()->reason, OutcomeReason::HeroDied);  // no time-out verdict behind the panel
}

TEST(MatchTimer, SlowMotionStretchesTheCountdown) {
  HudFixture hud(60);
  hud.gm().StartGame();
  // At half speed, 1 s of simulation takes 0.5 s off the match: 59.5 s left reads 01:00, and the
  // second step brings it to 59 s.
  hud.world.engine.time().SetTimeScale(0.5f);
  hud.world.Simulate(1.0);
  EXPECT_EQ(hud.ui().timerText->text, "01:00");
  hud.world.Simulate(1.0);
  EXPECT_EQ(hud.ui().timerText->text, "00:59");
}

TEST(MatchOutcome, FirstOutcomeWinsAndPaysOnce) {
  HudFixture hud;
  GameManager& gm = hud.gm();
  EXPECT_EQ(gm.coin, 350);
  gm.EndMatch(true, OutcomeReason::LastStanding);  // still in the menu: ignored
  EXPECT_EQ(gm.coin, 350);
  gm.StartGame();
  // The loss pays 25, so 350 becomes 375. If the later win were paid as well, the sum would be
  // 475.
  gm.EndMatch(false, OutcomeReason::HeroDied);
  gm.EndMatch(true, OutcomeReason::Timer);
  EXPECT_EQ(gm.coin, 375);
  EXPECT_EQ(gm.currentGameState, GameManager::GameState::Menu);
  // Panel 0 is the one for a loss and panel 1 the one for a win.
  EXPECT_TRUE(hud.ui().conditionPanels[0]->activeSelf());
  EXPECT_FALSE(hud.ui().conditionPanels[1]->activeSelf());
  ASSERT_TRUE(hud.ui().outcome());
  EXPECT_FALSE(hud.ui().outcome()->won);
  EXPECT_EQ(gm.levelCounter(), 1);
}

TEST(UnlockButton, InteractableExactlyWhenAffordableAndSomethingIsLocked) {
  struct Case {
    int coins;
    bool allUnlocked;
    bool interactable;
  };
  // Exactly the price is enough, one coin less is not, and any wealth is useless once no card is
  // locked.
  const Case cases[] = {{200, false, true}, {199, false, false}, {5000, true, false}};
  for (const Case& c : cases) {
    HudFixture hud(60, 200);
    // Enough for seven unlocks at 200 each. Seven of the eight cards start locked, as the
    // AnyLocked check confirms, and the balance is overwritten with the case's coins afterwards.
    hud.gm().coin = 200 * 7;
    if (c.allUnlocked) {
      for (int i = 0; i < 7; ++i) hud.gm().UnlockCard();
      ASSERT_FALSE(hud.gm().cards().AnyLocked());
    }
    hud.gm().coin = c.coins;
    // The button picks up the new balance when a frame runs, not when the coins are assigned.
    hud.world.engine.StepFrames(1);
    EXPECT_EQ(hud.ui().openCharacterButton->interactable, c.interactable) << c.coins << " coins";
  }
}

TEST(DamageVignette, SecondPulseStartsFromRest) {
  HudFixture hud;
  engine::Image& vignette = *hud.ui().damageVignette;
  const float rest = vignette.color.a;
  hud.ui().DamageVignette();
  hud.world.Simulate(0.15);
  EXPECT_GT(vignette.color.a, rest);
  // The first pulse is still showing here. The second must drop the alpha back to rest at once, or
  // it would start from the brighter value and might never return to the true rest alpha.
  hud.ui().DamageVignette();
  EXPECT_FLOAT_EQ(vignette.color.a, rest);
  // Measured from the second pulse: near its peak of 0.5 after 0.3 s, and back at rest by 0.65 s.
  hud.world.Simulate(0.3);
  EXPECT_NEAR(vignette.color.a, 0.5f, 0.02f);
  hud.world.Simulate(0.35);
  EXPECT_FLOAT_EQ(vignette.color.a, rest);
}

TEST(DamageNumbers, AppearAboveTheTargetWithinTheirOffsets) {
  HudFixture hud;
  auto& target = hud.world.scene().CreateGameObject("Target");
  target.transform().SetPosition({3.0f, 0.0f, -2.0f});
  // The positions are checked before any time passes, so they are the spawn offsets without the
  // later rise. The target stands at y = 0, which makes p.y the height above it.
  for (int i = 0; i < 50; ++i) hud.ui().SpawnDamageUi(target.transform(), 12);
  int numbers = 0;
  for (auto& o : hud.world.scene().objects()) {
    if (o->name() != "DamageUi") continue;
    ++numbers;
    const glm::vec3 p = o->transform().position();
    EXPECT_GE(p.y, 1.0f);
    EXPECT_LE(p.y, 2.5f);
    EXPECT_LE(std::abs(p.x - 3.0f), 0.3f + 1e-5f);
    EXPECT_EQ(o->GetComponent<engine::Text>()->text, "12");
  }
  EXPECT_EQ(numbers, 50);
  hud.world.Simulate(1.0);  // they rise, fade and remove themselves
  for (auto& o : hud.world.scene().objects()) EXPECT_NE(o->name(), "DamageUi");
}

}  // namespace
}  // namespace game
