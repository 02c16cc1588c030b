// What each command does to the match in each state it can meet, through the scene's command
// record as a player's screens fill it, and who may fill the record.
#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "game/core/CommandRecord.h"
#include "game/core/GameManager.h"
#include "game/support/ArenaFixture.h"
#include "game/ui/MenuFlow.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

using test::ArenaFixture;

// How far the arena is taken before the command. Outcome is reached by starting a match and giving
// up, so those rows already hold one "gave_up" line and its payment before the command is tried.
enum class Start { Menu, Match, Outcome };

// One row of the table: the set-up, the command, then what must be true afterwards. The expected
// values are totals for the whole run and not changes made by the command, so they include
// whatever the set-up logged or paid.
struct CommandCase {
  const char* name;
  Start start;
  int coins;                                     ///< the balance before the command
  std::function<void(GameManager&)> arrange;     ///< more set-up on the rules, if any
  std::function<void(PlayerCommands&)> command;  ///< what the player does in one frame
  // What the match shows after the frame that took it.
  GameManager::GameState state;
  const char* outcome;  ///< the reason of the outcome line, or "" for none
  int outcomes;         ///< outcome lines in the log
  int coinsAfter;
  int unlocked;         ///< cards unlocked
  int chosen;
  std::string playerName;  ///< the player's name, in the match and in the store ("" for none stored)
  int cardLines;        ///< `card` lines in the log
};

// Buys cards until none is locked. One card is open from the start, so this makes seven purchases
// and logs seven card lines, which the rows using it include. The large balance matters: the loop
// ends only if the purchases keep succeeding. The coins are then set to a known 1000, which
// replaces the row's own balance.
void UnlockAll(GameManager& gm) {
  gm.coin = 100000;
  while (gm.cards().AnyLocked()) gm.UnlockCard();
  gm.coin = 1000;
}

TEST(PlayerCommands, EachCommandInEachStateItMeets) {
  using State = GameManager::GameState;
  // Both amounts are read from the arena data, so the rows follow it when prices or payments
  // change.
  const int lose = test::SmallArena().coinLoseAmount;
  const int price = test::SmallArena().coinCharUnlockAmount;
  // With a price of 0 the row that is one coin short would start from a negative balance and the
  // purchase row would spend nothing.
  ASSERT_GT(price, 0);
  // Two rows need some counting. Choosing card 5 after UnlockAll expects eight card lines: seven
  // purchases and the choice. The long name is cut by characters, not bytes: its sixteen
  // characters take 21 bytes in UTF-8, and a cut at sixteen bytes would end after the second word.
  const std::vector<CommandCase> cases = {
      {"play on the menu starts the match", Start::Menu, 500, nullptr, [](PlayerCommands& c) { c.play = true; },
       State::Gameplay, "", 0, 500, 1, 0, "", 0},
      {"play again in a match changes nothing", Start::Match, 500, nullptr, [](PlayerCommands& c) { c.play = true; },
       State::Gameplay, "", 0, 500, 1, 0, "", 0},
      {"play on the outcome screen starts no second match", Start::Outcome, 500, nullptr,
       [](PlayerCommands& c) { c.play = true; }, State::Menu, "gave_up", 1, 500 + lose, 1, 0, "", 0},
      {"give up on the menu does nothing", Start::Menu, 500, nullptr, [](PlayerCommands& c) { c.giveUp = true; },
       State::Menu, "", 0, 500, 1, 0, "", 0},
      {"give up in a match loses it, given up", Start::Match, 500, nullptr, [](PlayerCommands& c) { c.giveUp = true; },
       State::Menu, "gave_up", 1, 500 + lose, 1, 0, "", 0},
      {"give up after the outcome pays nothing more", Start::Outcome, 500, nullptr,
       [](PlayerCommands& c) { c.giveUp = true; }, State::Menu, "gave_up", 1, 500 + lose, 1, 0, "", 0},
      {"unlock with the price buys one card", Start::Menu, price, nullptr, [](PlayerCommands& c) { c.unlock = true; },
       State::Menu, "", 0, 0, 2, 0, "", 1},
      {"unlock a coin short buys nothing", Start::Menu, price - 1, nullptr, [](PlayerCommands& c) { c.unlock = true; },
       State::Menu, "", 0, price - 1, 1, 0, "", 0},
      {"unlock with every card unlocked buys nothing", Start::Menu, 0, UnlockAll,
       [](PlayerCommands& c) { c.unlock = true; }, State::Menu, "", 0, 1000, 8, 0, "", 7},
      {"choose an unlocked card", Start::Menu, 0, UnlockAll, [](PlayerCommands& c) { c.chooseCard = 5; }, State::Menu,
       "", 0, 1000, 8, 5, "", 8},
      {"choose a locked card: the choice stays", Start::Menu, 500, nullptr,
       [](PlayerCommands& c) { c.chooseCard = 3; }, State::Menu, "", 0, 500, 1, 0, "", 0},
      {"choose past the last card: the choice stays", Start::Menu, 0, UnlockAll,
       [](PlayerCommands& c) { c.chooseCard = 8; }, State::Menu, "", 0, 1000, 8, 0, "", 7},
      {"choose far out of range: the choice stays", Start::Menu, 0, UnlockAll,
       [](PlayerCommands& c) { c.chooseCard = 1000000; }, State::Menu, "", 0, 1000, 8, 0, "", 7},
      {"a name is stored", Start::Menu, 500, nullptr, [](PlayerCommands& c) { c.name = "Zed"; }, State::Menu, "", 0,
       500, 1, 0, "Zed", 0},
      {"an empty name changes nothing", Start::Menu, 500, nullptr, [](PlayerCommands& c) { c.name = ""; },
       State::Menu, "", 0, 500, 1, 0, "", 0},
      {"an over-long name is cut to sixteen characters", Start::Menu, 500, nullptr,
       [](PlayerCommands& c) { c.name = "Çağrı Yılmaz Öztürk Ekinci"; }, State::Menu, "", 0, 500, 1, 0,
       "Çağrı Yılmaz Özt", 0},
      {"a name mid-match is kept", Start::Match, 500, nullptr, [](PlayerCommands& c) { c.name = "Ann"; },
       State::Gameplay, "", 0, 500, 1, 0, "Ann", 0},
      {"no command at all changes nothing", Start::Match, 500, nullptr, [](PlayerCommands&) {}, State::Gameplay, "",
       0, 500, 1, 0, "", 0},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    ArenaFixture arena;
    GameManager& gm = GameManager::In(arena.scene());
    // The balance comes before arrange, so a row's extra set-up has the last word on it.
    gm.coin = c.coins;
    if (c.arrange) c.arrange(gm);
    if (c.start != Start::Menu) arena.StartMatch();
    if (c.start == Start::Outcome) arena.Press([](PlayerCommands& p) { p.giveUp = true; });
    // One more frame lets the set-up settle, so that the next one shows the effect of the command
    // alone.
    arena.engine().StepFrames(1);

    // The command goes into the record that the next frame will take, the way the screens send it,
    // and not straight to the manager.
    c.command(arena.scene().GetSystem<CommandRecord>().next());
    arena.engine().StepFrames(1);  // the match takes it as the frame begins

    EXPECT_EQ(gm.currentGameState, c.state);
    const std::vector<std::string> outcomes = arena.Events("outcome");
    EXPECT_EQ(static_cast<int>(outcomes.size()), c.outcomes);
    if (*c.outcome) {
      // Stops the test here when there is no outcome, because the next line reads its reason.
      ASSERT_TRUE(gm.outcome());
      EXPECT_STREQ(OutcomeReasonName(gm.outcome()->reason), c.outcome);
    } else {
      EXPECT_FALSE(gm.outcome());
    }
    EXPECT_EQ(gm.coin, c.coinsAfter);
    const std::vector<bool>& flags = gm.cards().unlocked();
    EXPECT_EQ(static_cast<int>(std::count(flags.begin(), flags.end(), true)), c.unlocked);
    EXPECT_EQ(gm.cards().chosen(), c.chosen);
    engine::Preferences& prefs = arena.engine().preferences();
    // The fallback -1 is no card, so the choice must really be stored, even when it is the initial
    // 0.
    EXPECT_EQ(prefs.GetInt("SelectedCharacterIndex", -1), c.chosen);
    // Locked cards must be stored as an explicit 0 as well; a key left out reads as -1 and fails.
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(prefs.GetInt("CharacterUnlocked_" + std::to_string(i), -1), flags[static_cast<std::size_t>(i)] ? 1 : 0);
    const std::string shown = c.playerName.empty() ? "Player" : c.playerName;
    EXPECT_EQ(gm.playerName(), shown);
    EXPECT_EQ(arena.hero().characterName, shown);
    EXPECT_EQ(prefs.GetString("PlayerName", ""), c.playerName);
    EXPECT_EQ(static_cast<int>(arena.Events("card").size()), c.cardLines);
    // A match has begun if the set-up started one or if the command itself led to Gameplay. That
    // covers the play row, which begins on the menu.
    const bool started = c.start != Start::Menu || c.state == State::Gameplay;
    EXPECT_EQ(arena.Events("match_started").size(), started ? 1u : 0u) << "one match at most";
  }
}

TEST(PlayerCommands, PlayPressedOnTwoFramesStartsOneMatch) {
  ArenaFixture arena;
  CommandRecord& record = arena.scene().GetSystem<CommandRecord>();
  // The second press arrives when the match is already running and must be ignored.
  // GameManager::StartGame would announce a start each time it is called, so the check has to come
  // before it.
  for (int i = 0; i < 2; ++i) {
    record.next().play = true;
    arena.engine().StepFrames(1);
  }
  EXPECT_EQ(arena.Events("match_started").size(), 1u);
}

TEST(PlayerCommands, NextMatchLoadsAFreshArenaThatTakesThatVeryFrame) {
  ArenaFixture arena;
  arena.StartMatch();
  arena.Press([](PlayerCommands& c) { c.giveUp = true; });
  const int loads = arena.engine().loadCount();
  // This reference turns false when its manager is destroyed, so the old arena can be tested
  // without touching a dead object.
  const engine::Ref<GameManager> before(&GameManager::In(arena.scene()));
  arena.scene().GetSystem<CommandRecord>().next().nextMatch = true;
  arena.engine().StepFrames(1);
  EXPECT_EQ(arena.engine().loadCount(), loads + 1);
  EXPECT_FALSE(before) << "the old arena is gone";
  // The frame count starts again with the new arena. A value of 1 means that no extra frame passed
  // between the press and the fresh menu.
  EXPECT_EQ(arena.engine().time().frameCount(), 1) << "the frame that took the press is the new arena's first";
  // The manager is looked up again, since the earlier one went with its scene.
  EXPECT_EQ(GameManager::In(arena.scene()).currentGameState, GameManager::GameState::Menu);
}

// --- The record -----------------------------------------------------------------------------

TEST(CommandRecord, TakingKeepsTheStickAndClearsThePresses) {
  ArenaFixture arena;
  CommandRecord& record = arena.scene().GetSystem<CommandRecord>();
  std::vector<PlayerCommands> heard;
  // Keeps a copy of what each frame took, because the record itself moves on with every take.
  record.OnTaken.Subscribe([&](const PlayerCommands& c) { heard.push_back(c); });
  // Building the arena may already have run frames, so the takes are counted from here.
  const std::int64_t takes = record.takes();
  record.next().stick = {0.5f, -0.5f};
  // Card 0 is a real choice and has to be told apart from no choice at all, which the comparison
  // with an untouched record below relies on.
  record.next().chooseCard = 0;
  record.next().name = "Kit";
  arena.engine().StepFrames(3);
  ASSERT_EQ(heard.size(), 3u) << "one take a frame";
  EXPECT_EQ(record.takes(), takes + 3);
  EXPECT_EQ(heard[0].chooseCard, 0);
  EXPECT_EQ(heard[0].name, std::optional<std::string>("Kit"));
  for (const PlayerCommands& c : heard) EXPECT_EQ(c.stick, glm::vec2(0.5f, -0.5f)) << "a held stick stays held";
  // Starts at the second take. Comparing whole records catches any press that lingers, not just
  // the card and the name set above.
  for (std::size_t i = 1; i < heard.size(); ++i) {
    PlayerCommands onlyStick;
    onlyStick.stick = {0.5f, -0.5f};
    EXPECT_EQ(heard[i], onlyStick) << "a press acts in one frame only (frame " << i << ")";
  }
  EXPECT_EQ(record.taken(), heard.back());
  EXPECT_EQ(arena.hero().input.stick, glm::vec2(0.5f, -0.5f)) << "the hero holds the stick it was given";
}

TEST(CommandRecord, OnlyTheSourceSteersAndAReplayTakesThePressesToo) {
  struct Case {
    CommandSource source;
    bool playerSteers, autopilotSteers, screensPress;
  };
  // The autopilot replaces the player's stick but leaves the buttons working. A replay shuts out
  // both, since the presses are part of what it plays back.
  const Case cases[] = {{CommandSource::Player, true, false, true},
                        {CommandSource::Autopilot, false, true, true},
                        {CommandSource::Replay, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(CommandSourceName(c.source));
    ArenaFixture arena;
    CommandRecord& record = arena.scene().GetSystem<CommandRecord>();
    record.SetSource(c.source);
    EXPECT_EQ(record.source(), c.source);
    // nextFrom gives a writable record to the current source and null to the others, so a writer
    // has to test the result before using it.
    EXPECT_EQ(record.nextFrom(CommandSource::Player) != nullptr, c.playerSteers);
    EXPECT_EQ(record.nextFrom(CommandSource::Autopilot) != nullptr, c.autopilotSteers);
    EXPECT_EQ(record.nextFrom(CommandSource::Replay) != nullptr, c.source == CommandSource::Replay);
    // The menu's play button, as a player presses it.
    arena.scene().FindObjectOfType<MenuFlow>()->playButton->Click();
    // The click only fills the record, if it is let in; a frame must run before a match can start.
    arena.engine().StepFrames(1);
    EXPECT_EQ(arena.Events("match_started").size(), c.screensPress ? 1u : 0u);
  }
}

TEST(CommandRecord, HandingItToAnotherSourceDropsWhatTheOldOneWrote) {
  ArenaFixture arena;
  CommandRecord& record = arena.scene().GetSystem<CommandRecord>();
  arena.StartMatch();
  record.next().stick = {1.0f, 0.0f};
  record.next().giveUp = true;
  // The switch happens before any frame has taken the stick and the press, so both are still
  // waiting in the record.
  record.SetSource(CommandSource::Replay);
  // Checked before a frame runs, because taking the record would clear the press anyway and hide a
  // switch that had kept it.
  EXPECT_EQ(record.next(), PlayerCommands{});
  arena.Simulate(0.5);
  EXPECT_TRUE(arena.Events("outcome").empty()) << "the old source's press never reached the match";
  EXPECT_EQ(arena.hero().input.stick, glm::vec2(0.0f));
}

TEST(CommandRecord, TheAutopilotSteersThroughTheRecordAndNotTheJoystick) {
  // The last argument puts the autopilot in charge, which the source check below confirms.
  ArenaFixture arena(test::SmallArena(), 7, true);
  CommandRecord& record = arena.scene().GetSystem<CommandRecord>();
  ASSERT_EQ(record.source(), CommandSource::Autopilot);
  arena.StartMatch();
  arena.Simulate(1.0);
  EXPECT_GT(glm::length(record.taken().stick), 0.5f) << "the autopilot wrote a stick";
  // The hero must hold exactly what the record last took; a difference would mean that something
  // steered it by another way.
  EXPECT_EQ(arena.hero().input.stick, record.taken().stick);
  const engine::Joystick* stick = UIManager::In(arena.scene()).joystick.Get();
  ASSERT_TRUE(stick);
  EXPECT_EQ(stick->Direction(), glm::vec2(0.0f)) << "nobody touched the drawn stick";
}

TEST(CommandRecord, AStickThatIsNoNumberStopsTheHeroWhoeverWroteIt) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Covers not-a-number in either component and infinities of both signs, alone and paired, since
  // a test of one component would let some through.
  for (const glm::vec2 bad : {glm::vec2(nan, 0.5f), glm::vec2(0.0f, nan), glm::vec2(inf, 0.0f), glm::vec2(-inf, inf)}) {
    SCOPED_TRACE(testing::Message() << bad.x << "," << bad.y);
    ArenaFixture arena;
    arena.StartMatch();
    Character& hero = arena.hero();
    arena.Steer({1.0f, 0.0f});  // moving first, so a stale stick would show
    arena.Simulate(0.3);
    // Proves that the hero was really moving; standing still from the start would satisfy the
    // checks below without any stop.
    ASSERT_GT(hero.rigidbody()->velocity().x, 1.0f);
    arena.scene().GetSystem<CommandRecord>().SetSource(CommandSource::Replay);  // a replay writes it as it was kept
    arena.scene().GetSystem<CommandRecord>().next().stick = bad;
    arena.Simulate(0.2);
    // Taken after the hero has had time to stop, so the second run checks that it stays put and
    // does not drift.
    const glm::vec3 at = hero.transform().position();
    EXPECT_NEAR(hero.rigidbody()->velocity().x, 0.0f, 1e-4f);
    EXPECT_NEAR(hero.rigidbody()->velocity().z, 0.0f, 1e-4f);
    arena.Simulate(0.3);
    EXPECT_NEAR(hero.transform().position().x, at.x, 1e-3f);
    EXPECT_NEAR(hero.transform().position().z, at.z, 1e-3f);
    EXPECT_EQ(hero.moveDirection, glm::vec3(0.0f));
  }
}

TEST(CommandRecord, StickWithinReachKeepsTheUnitCircleAndDropsWhatIsNoNumber) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    glm::vec2 in, out;
  };
  // A stick inside the circle is kept as it is: {0.3, -0.4} has length 0.5. {3, 4} has length 5
  // and is scaled to {0.6, 0.8}, keeping its direction. One bad component clears both, as {nan,
  // 0.5} shows. Infinity needs the same treatment, because dividing it by its own length gives no
  // number.
  const Case cases[] = {{{0.3f, -0.4f}, {0.3f, -0.4f}}, {{3.0f, 4.0f}, {0.6f, 0.8f}}, {{0.0f, 0.0f}, {0.0f, 0.0f}},
                        {{nan, 0.5f}, {0.0f, 0.0f}},    {{inf, 0.0f}, {0.0f, 0.0f}}, {{0.0f, -inf}, {0.0f, 0.0f}}};
  for (const Case& c : cases) {
    const glm::vec2 got = StickWithinReach(c.in);
    EXPECT_NEAR(got.x, c.out.x, 1e-6f) << c.in.x << "," << c.in.y;
    EXPECT_NEAR(got.y, c.out.y, 1e-6f) << c.in.x << "," << c.in.y;
  }
}

}  // namespace
}  // namespace game
