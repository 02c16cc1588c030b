/*
 * Plays one seeded match and checks the life of mobs and props from its event log alone. One
 * helper turns the log lines into JSON, another builds a table from logged names to respawn waits.
 * The test then walks the events in order, remembering by id when something died or broke, and
 * compares each return with the table. Tallies gathered on the way show at the end that each kind
 * of behaviour really occurred.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/sim/GameSession.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

// One headless match on the shipped arena, the hero on autopilot; its event log.
std::vector<nlohmann::json> PlayShippedMatch(std::uint64_t seed) {
  std::vector<nlohmann::json> events;
  // The loop reads a data member of the returned result, which keeps that temporary alive until
  // the loop ends.
  for (const std::string& line : test::PlaySeededMatch(seed).lines) events.push_back(nlohmann::json::parse(line));
  return events;
}

// Each mob's and prop's respawn wait as the arena states it, by the name the event log gives it.
std::map<std::string, double> RespawnWaits(const ArenaData& arena) {
  std::map<std::string, double> waits;
  for (const MobGroupSpec& g : arena.mobGroups) {
    // Numbers start at 1 within each group: the second mob of a group named G is "G 2".
    for (std::size_t i = 0; i < g.mobs.size(); ++i) waits[g.name + " " + std::to_string(i + 1)] = g.mobs[i].respawnSeconds;
  }
  for (std::size_t i = 0; i < arena.props.size(); ++i) {
    std::string kind = arena.props[i].kind;
    // This shift works only for a non-empty kind that starts with a lowercase ASCII letter. The
    // number counts through all props and not per kind, so a barrel followed by a crate gives
    // "Barrel 1" and "Crate 2".
    kind[0] = static_cast<char>(kind[0] - 'a' + 'A');
    waits[kind + " " + std::to_string(i + 1)] = arena.props[i].respawnSeconds;
  }
  return waits;
}

// A seed whose match runs long enough for mobs to come back after dying.
TEST(HeadlessMatch, MobsChaseAttackDieAndRespawnPropsBreakAndRespawn) {
  const auto events = PlayShippedMatch(1);
  const std::map<std::string, double> waits = RespawnWaits(test::ShippedArena());
  std::map<std::string, int> count;
  // An id is present only while its mob is dead or its prop broken.
  std::map<int, double> mobDiedAt, propBrokenAt;
  int respawnsChecked = 0, propRespawnsChecked = 0;
  for (const auto& e : events) {
    const std::string ev = e["ev"];
    const double t = e["t"];
    ++count[ev];
    if (ev == "mob_state") ++count["mob_state " + e["from"].get<std::string>() + ">" + e["to"].get<std::string>()];
    if (ev == "projectile") ++count["projectile " + e["state"].get<std::string>()];
    if (ev == "hit") {
      ++count["hit " + e["source"].get<std::string>() + " on " + e["victim"]["kind"].get<std::string>()];
      const int victim = e["victim"]["id"];
      // Nothing is hit while dead or broken.
      if (e["victim"]["kind"] == "mob") {
        EXPECT_FALSE(mobDiedAt.count(victim)) << "hit on a dead mob at " << t;
      }
      if (e["victim"]["kind"] == "prop") {
        EXPECT_FALSE(propBrokenAt.count(victim)) << "hit on a broken prop at " << t;
      }
    }
    // This comes after the hit check, so a killing blow logged before the death passes.
    if (ev == "mob_died") mobDiedAt[e["who"]["id"].get<int>()] = t;
    if (ev == "mob_respawned") {
      const int id = e["who"]["id"];
      // Checked first because indexing a missing id would insert a time of zero.
      ASSERT_TRUE(mobDiedAt.count(id));
      ASSERT_TRUE(waits.count(e["who"]["name"])) << e.dump();
      EXPECT_NEAR(t - mobDiedAt[id], waits.at(e["who"]["name"]), 0.05);
      // Forgetting the death allows hits again and lets a later death be timed afresh.
      mobDiedAt.erase(id);
      ++respawnsChecked;
    }
    if (ev == "prop_broken") propBrokenAt[e["who"]["id"].get<int>()] = t;
    if (ev == "prop_respawned") {
      const int id = e["who"]["id"];
      ASSERT_TRUE(propBrokenAt.count(id));
      ASSERT_TRUE(waits.count(e["who"]["name"])) << e.dump();
      EXPECT_NEAR(t - propBrokenAt[id], waits.at(e["who"]["name"]), 0.05);
      propBrokenAt.erase(id);
      ++propRespawnsChecked;
    }
  }
  EXPECT_GT(count["mob_state idle>chasing"], 0);
  EXPECT_GT(count["mob_state chasing>attacking"], 0);
  // A mob may give up from either state, so the two counts are added.
  EXPECT_GT(count["mob_state chasing>returning"] + count["mob_state attacking>returning"], 0);
  EXPECT_GT(count["mob_state returning>idle"], 0);
  EXPECT_GT(count["hit melee on rival"] + count["hit melee on hero"], 0);
  EXPECT_GT(count["hit projectile on rival"] + count["hit projectile on hero"], 0);
  EXPECT_GT(count["hit sword on mob"], 0);
  EXPECT_GT(count["hit sword on prop"], 0);
  EXPECT_GT(count["projectile launched"], 0);
  EXPECT_GT(count["projectile hit"], 0);
  EXPECT_GT(count["mob_died"], 0);
  EXPECT_GT(respawnsChecked, 0);
  EXPECT_GT(count["prop_broken"], 0);
  EXPECT_GT(propRespawnsChecked, 0);
  // Every fighter, mob and prop became live once, and again at each respawn.
  const ArenaData arena = test::ShippedArena();
  // The 1 is the hero. With 3 rivals, 4 props and 5 mobs, 13 spawns are expected before respawns
  // are added.
  int live = 1 + static_cast<int>(arena.rivals.size() + arena.props.size());
  for (const MobGroupSpec& g : arena.mobGroups) live += static_cast<int>(g.mobs.size());
  EXPECT_EQ(count["spawned"], live + count["mob_respawned"] + count["prop_respawned"]);
}

}  // namespace
}  // namespace game
