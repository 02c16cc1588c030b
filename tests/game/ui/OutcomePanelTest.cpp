/*
 * These tests follow the end of a match on the outcome panel. The verdict is known to UIManager
 * and the panel is activated at once, but it stays transparent and its buttons dead until a delay
 * has passed; then it enters and the HUD, overhead bars and arrows go. A table of endings checks
 * title, reason, rank, kills and experience against the game's state. It also watches the coins
 * count up in step with the HUD's balance, although the game has already paid them out.
 */
#include <functional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/graphics/WaypointIndicator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/ui/OutcomePanel.h"
#include "game/ui/UIManager.h"
#include "game/support/ArenaFixture.h"

namespace game {
namespace {

using test::ArenaFixture;

OutcomePanel& Screen(ArenaFixture& arena) { return *arena.scene().FindObjectOfType<OutcomePanel>(); }

TEST(OutcomePanel, WaitsForTheDeathToPlayThenEntersOverAHiddenHud) {
  ArenaFixture arena(test::SmallArena(2));
  arena.StartMatch();
  OutcomePanel& screen = Screen(arena);
  // Index 0 is the panel for a lost match and index 1 the one for a win.
  OutcomePanel::Content& lose = screen.panels[0];
  // Read before the hero dies, because the panel's alpha is set to 0 while it waits; this is the
  // value the entrance has to come back to.
  const float restAlpha = lose.panel->GetComponent<engine::Image>()->color.a;
  ASSERT_TRUE(screen.matchHud && screen.matchHud->activeSelf());

  arena.hero().TakeDamage(1000, arena.rivals()[0]);
  // The verdict is as before: the panel is shown at once ...
  ASSERT_TRUE(UIManager::Instance().outcome());
  EXPECT_TRUE(lose.panel->activeSelf());
  // ... but it stays invisible and unpressable while the death plays (slow motion and all).
  for (double step : {0.0, 0.5, 0.4}) {  // checked at 0, 0.5 and 0.9 s of real time
    arena.Simulate(step);
    EXPECT_EQ(screen.visibility(), 0.0f);
    EXPECT_EQ(lose.panel->GetComponent<engine::Image>()->color.a, 0.0f);
    EXPECT_EQ(lose.title->color.a, 0.0f);
    EXPECT_FALSE(lose.buttons.at(0)->interactable);
    EXPECT_TRUE(screen.matchHud->activeSelf()) << "the HUD stays until the panel comes";
    EXPECT_TRUE(screen.worldBars && screen.worldBars->activeSelf()) << "and so do the overhead bars";
  }
  arena.Simulate(0.5);  // 1.4 s: the entrance has run
  EXPECT_EQ(screen.visibility(), 1.0f);
  EXPECT_FLOAT_EQ(lose.panel->GetComponent<engine::Image>()->color.a, restAlpha);
  EXPECT_TRUE(lose.buttons.at(0)->interactable);
  EXPECT_FALSE(screen.matchHud->activeSelf()) << "leaderboard and joystick go under the panel";
  EXPECT_FALSE(screen.worldBars->activeSelf()) << "the overhead bars too";
  for (auto* arrow : arena.scene().FindObjectsOfType<engine::WaypointIndicator>())
    EXPECT_FALSE(arrow->enabled()) << "no off-screen arrow over the panel";
  // The winning panel must stay off, as both belong to the same screen.
  EXPECT_FALSE(screen.panels[1].panel->activeSelf());
}

TEST(OutcomePanel, SaysWhatHappenedAndCountsTheCoinsUp) {
  struct Case {
    const char* name;
    int rivals;
    std::function<void(ArenaFixture&)> end;  ///< ends the match
    bool won;
    std::string title;
    std::string reason;  ///< "{killer}" stands for the first rival's name
    int rank;
  };
  // Puts the hero in one corner and the rivals along the far side, at x = 9, then 0, so that they
  // start well apart and the clock can decide the match.
  const auto spreadOut = [](ArenaFixture& a) {
    ArenaFixture::Place(a.hero(), {-9, 0, -9});
    float x = 9.0f;
    for (Character* r : a.rivals()) {
      ArenaFixture::Place(*r, {x, 0, 9});
      x -= 9.0f;
    }
  };
  // Builds an ending in which the clock runs out with the given experience on each side. The inner
  // lambda copies what it needs, because it is stored in the table and runs after timeOut has
  // returned. With 10 against 60 the hero is third of three; with 60 against 10 it is first and
  // wins.
  const auto timeOut = [spreadOut](int heroXp, int rivalXp) {
    return [spreadOut, heroXp, rivalXp](ArenaFixture& a) {
      spreadOut(a);
      a.hero().LevelData().GainExperience(heroXp);
      for (Character* r : a.rivals()) r->LevelData().GainExperience(rivalXp);
      a.RunUntil([] { return UIManager::Instance().outcome().has_value(); }, 5.0);
    };
  };
  // Without the clock, the hero wins only by outliving the rivals. When it dies or gives up it
  // ranks below both rivals, hence 3, even with the 60 experience of the last case.
  const Case cases[] = {
      {"cut down", 2, [](ArenaFixture& a) { a.hero().TakeDamage(1000, a.rivals()[0]); }, false, "DEFEATED",
       "Cut down by {killer}", 3},
      {"drowned", 2,
       [](ArenaFixture& a) {
         ArenaFixture::Place(a.hero(), {-13.0f, 0.0f, 0.0f});  // the pond
         a.RunUntil([&] { return a.hero().IsDead(); }, 1.0);
       },
       false, "DEFEATED", "Drowned in the water", 3},
      {"last one standing", 1, [](ArenaFixture& a) { a.rivals()[0]->TakeDamage(1000, &a.hero()); }, true, "VICTORY!",
       "Last one standing", 1},
      {"time up, behind", 2, timeOut(10, 60), false, "TIME UP", "Time up: you ranked #3", 3},
      {"time up, ahead", 2, timeOut(60, 10), true, "VICTORY!", "Time up: you ranked #1", 1},
      {"gave up", 2,
       [](ArenaFixture& a) {
         a.hero().LevelData().GainExperience(60);  // ahead on experience, but it left
         UIManager::Instance().Lose(OutcomeReason::GaveUp);
       },
       false, "GAVE UP", "You left the match", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArenaData data = test::SmallArena(c.rivals);
    // Short enough for the time-up cases to end inside the 5 s that their RunUntil allows.
    data.countdownSeconds = 2;
    ArenaFixture arena(data);
    arena.StartMatch();
    const std::string killer = arena.rivals()[0]->characterName;
    // Taken before the match ends, since the reward is in GameManager's balance by the time the
    // panel is read.
    const int coinsBefore = GameManager::Instance().coin;
    c.end(arena);
    ASSERT_TRUE(UIManager::Instance().outcome());
    ASSERT_EQ(UIManager::Instance().outcome()->won, c.won);
    OutcomePanel& screen = Screen(arena);
    OutcomePanel::Content& panel = screen.panels[c.won ? 1 : 0];
    std::string reason = c.reason;
    // The 8 is the length of "{killer}". Reasons without the placeholder are compared as they are.
    if (auto at = reason.find("{killer}"); at != std::string::npos) reason.replace(at, 8, killer);
    EXPECT_EQ(panel.title->text, c.title);
    EXPECT_EQ(panel.reason->text, reason);
    EXPECT_EQ(screen.summary().rank, c.rank);
    // The hero counts as well, so two rivals make it "of 3".
    EXPECT_EQ(panel.rank->text, fmt::format("#{} of {}", c.rank, c.rivals + 1));
    // Counted from the log's deaths, not from the counter the panel reads.
    int heroKills = 0;
    for (const std::string& line : arena.Events("death")) {
      const nlohmann::json death = nlohmann::json::parse(line);
      // The type is tested first: a death need not have a killer object, and looking up a key in a
      // value of another type would throw.
      heroKills += death["killer"].is_object() && death["killer"]["kind"] == "hero" ? 1 : 0;
    }
    EXPECT_EQ(panel.kills->text, std::to_string(heroKills));
    EXPECT_EQ(panel.xp->text,
              fmt::format("{} (Lvl {})", arena.hero().LevelData().XpTotal(), arena.hero().LevelData().Level()));
    // The coins start at the old balance and count up to the new one once the panel is in.
    const int coinsAfter = GameManager::Instance().coin;
    const int earned = coinsAfter - coinsBefore;
    // The checks on the running count need a reward. With nothing earned, the first and last texts
    // would be the same and no midway text could differ from them.
    ASSERT_GT(earned, 0);
    // The HUD's balance in the corner counts with it instead of jumping ahead.
    const engine::Text& hud = *UIManager::Instance().coinText;
    // The text holds the amount counted so far and, in brackets, the balance that goes with it.
    // With 100 coins before and 20 earned, it runs from "+0  (100)" to "+20  (120)".
    EXPECT_EQ(panel.coins->text, fmt::format("+0  ({})", coinsBefore));
    EXPECT_EQ(hud.text, std::to_string(coinsBefore));
    // By now the entrance is over and the count is under way but not finished; another second
    // completes it. Changing the entrance delay or the length of the count means changing these
    // times too.
    arena.Simulate(1.6);
    const std::string midway = panel.coins->text;
    EXPECT_NE(midway, fmt::format("+0  ({})", coinsBefore));
    EXPECT_NE(midway, fmt::format("+{}  ({})", earned, coinsAfter)) << "counting, not jumping";
    // The HUD must show the very number in the panel's brackets, so the two texts cannot drift
    // apart in the middle of the count.
    EXPECT_NE(midway.find("(" + hud.text + ")"), std::string::npos) << midway << " while the HUD shows " << hud.text;
    arena.Simulate(1.0);
    EXPECT_EQ(panel.coins->text, fmt::format("+{}  ({})", earned, coinsAfter));
    EXPECT_EQ(hud.text, std::to_string(coinsAfter));
  }
}

}  // namespace
}  // namespace game
