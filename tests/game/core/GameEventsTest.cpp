// The lines of experience, levels, broken props and dead mobs, on a bare scene: each is written
// once, and the match's typed event follows its line with the same numbers.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"
#include "game/combat/CharacterLevelData.h"
#include "game/core/GameEvents.h"
#include "game/core/MatchEvents.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

// Records log lines and typed events in one list, so that a test can check which came first. The
// references are declared after world because they point into its scene.
struct GameEventsFixture : ::testing::Test {
  test::SceneFixture world{[](engine::Scene&) {}};
  engine::Scene& scene = world.scene();
  MatchEvents& events = scene.GetSystem<MatchEvents>();
  std::vector<std::string> order;  // lines ("line:xp") and events ("event:xp"), as they happened

  // The handlers only note that an event came; tests that need the payload subscribe again with
  // their own.
  GameEventsFixture() {
    scene.events().SetCapture(true);
    events.OnExperienceCredited.Subscribe([this](const ExperienceCredited&) { Note("event:xp"); });
    events.OnLevelUp.Subscribe([this](const LeveledUp&) { Note("event:level_up"); });
    events.OnPropBroken.Subscribe([this](const PropBroken&) { Note("event:prop_broken"); });
    events.OnMobDied.Subscribe([this](const MobDied&) { Note("event:mob_died"); });
  }

  // Notes the lines written since the last note, then what happened now.
  void Note(const std::string& what) {
    // _seen marks how far the log has been read. Lines written before an event are therefore
    // listed ahead of it, and an event raised before its line would show up in the wrong order.
    const std::vector<std::string>& lines = scene.events().lines();
    for (; _seen < lines.size(); ++_seen) order.push_back("line:" + std::string(nlohmann::json::parse(lines[_seen])["ev"]));
    if (!what.empty()) order.push_back(what);
  }

  // The cursor goes back to 0 together with the log; left where it was, it would skip the first
  // lines of the next case.
  void Restart() {
    scene.events().ClearCapture();
    order.clear();
    _seen = 0;
  }

  // Returns the first line of that kind, or a JSON null if there is none, which the tests check
  // with is_null.
  [[nodiscard]] nlohmann::json Line(const std::string& ev) const {
    for (const std::string& line : scene.events().lines()) {
      nlohmann::json j = nlohmann::json::parse(line);
      if (j["ev"] == ev) return j;
    }
    return nullptr;
  }

 private:
  size_t _seen = 0;
};

TEST_F(GameEventsFixture, ExperienceAndLevelsFollowTheirLinesWithTheSameNumbers) {
  struct Case {
    const char* what;
    int startLevel, startXp, amount;
    bool credits;  // false at the top level
    std::vector<std::string> order;
  };
  const std::vector<int> table{0, 10, 20, 30};  // level 1 needs 10 to rise, level 2 needs 20, 3 is the top
  const std::vector<std::string> gain{"line:xp", "event:xp"};
  // The level rises while the gain is being applied, before the gain itself is recorded, so the
  // level pair precedes the xp pair.
  const std::vector<std::string> levelUp{"line:level_up", "event:level_up", "line:xp", "event:xp"};
  const Case cases[] = {
      {"a gain inside the level", 1, 0, 4, true, gain},
      {"a gain that lifts a level writes its level_up first", 1, 0, 12, true, levelUp},
      {"nothing is credited at the top level", 3, 30, 50, false, gain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    // A fresh record per case, with a short table in which one gain of 12 is enough to pass the
    // first threshold of 10.
    CharacterLevelData level(c.startLevel, c.startXp, table);
    const engine::EventLog::Fields who = GameEvents::Entity(4, "hero", "Ada");
    // The character wires its level record to the level_up line the same way.
    level.OnLevelUp.Subscribe([&](int l) { GameEvents::RecordLevelUp(scene, who, l); });
    std::vector<ExperienceCredited> credited;
    std::vector<LeveledUp> levels;
    // Copies are kept, so the payloads can still be checked after the event has been delivered.
    const int a = events.OnExperienceCredited.Subscribe([&](const ExperienceCredited& e) { credited.push_back(e); });
    const int b = events.OnLevelUp.Subscribe([&](const LeveledUp& e) { levels.push_back(e); });

    GameEvents::CreditExperience(scene, level, who, c.amount);
    // The empty note adds no entry of its own; it only collects lines written after the last
    // event.
    Note("");

    EXPECT_EQ(order, c.order);
    const nlohmann::json xp = Line("xp");
    // Exactly one credit is reported even at the top level, where its amount is 0.
    ASSERT_EQ(credited.size(), 1u);
    EXPECT_EQ(xp["who"]["name"], "Ada");
    EXPECT_EQ(xp["amount"], credited[0].amount);
    // The amount reported is what was really added, not what was asked for: asking for 50 at the
    // top leaves the total at 30 and reports 0.
    EXPECT_EQ(credited[0].amount, level.XpTotal() - c.startXp);
    EXPECT_EQ(xp["xp_total"], credited[0].xpTotal);
    EXPECT_EQ(credited[0].xpTotal, level.XpTotal());
    EXPECT_EQ(xp["level"], credited[0].level);
    EXPECT_EQ(credited[0].level, level.Level());
    // CreditExperience was given only log fields here, so the event has no fighter to point to.
    EXPECT_EQ(credited[0].who, nullptr);
    if (c.order == levelUp) {
      ASSERT_EQ(levels.size(), 1u);
      EXPECT_EQ(levels[0].level, c.startLevel + 1);
      EXPECT_EQ(Line("level_up")["level"], levels[0].level);
    } else {
      EXPECT_TRUE(levels.empty());
      EXPECT_TRUE(Line("level_up").is_null());
    }
    EXPECT_EQ(credited[0].amount > 0, c.credits);
    // The handlers refer to vectors that end with this iteration, while the events live as long as
    // the scene, so they must be removed here.
    events.OnExperienceCredited.Unsubscribe(a);
    events.OnLevelUp.Unsubscribe(b);
  }
}

TEST_F(GameEventsFixture, BrokenPropsAndDeadMobsFollowTheirLinesBeforeTheReward) {
  std::vector<PropBroken> props;
  std::vector<MobDied> mobs;
  events.OnPropBroken.Subscribe([&](const PropBroken& e) { props.push_back(e); });
  events.OnMobDied.Subscribe([&](const MobDied& e) { mobs.push_back(e); });
  const engine::EventLog::Fields kai = GameEvents::Entity(3, "rival", "Kai");

  GameEvents::RecordPropBroken(scene, GameEvents::Entity(9, "prop", "Barrel 1"), kai, 15);
  // The same prop is reported again without a breaker or reward. It gets its own line and event
  // all the same: these functions do not filter repeats.
  GameEvents::RecordPropBroken(scene, GameEvents::Entity(9, "prop", "Barrel 1"), nullptr, 0);
  GameEvents::RecordMobDied(scene, GameEvents::Entity(12, "mob", "Golem"), kai, 40);
  Note("");

  // Strict pairs: each event comes before the next line is written.
  EXPECT_EQ(order, (std::vector<std::string>{"line:prop_broken", "event:prop_broken", "line:prop_broken",
                                              "event:prop_broken", "line:mob_died", "event:mob_died"}));
  ASSERT_EQ(props.size(), 2u);
  EXPECT_EQ(props[0].reward, 15);
  EXPECT_EQ(props[1].reward, 0);
  ASSERT_EQ(mobs.size(), 1u);
  EXPECT_EQ(mobs[0].reward, 40);
  // Two lines of this kind exist and Line returns the first, hence Kai and 15, not the null
  // breaker and 0.
  const nlohmann::json prop = Line("prop_broken");
  EXPECT_EQ(prop["who"]["name"], "Barrel 1");
  EXPECT_EQ(prop["by"]["name"], "Kai");
  EXPECT_EQ(prop["reward"], 15);
  const nlohmann::json mob = Line("mob_died");
  EXPECT_EQ(mob["who"]["id"], 12);
  EXPECT_EQ(mob["killer"]["name"], "Kai");
  EXPECT_EQ(mob["reward"], 40);
}

}  // namespace
}  // namespace game
