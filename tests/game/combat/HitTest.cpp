// The one hit function, on a bare scene: no arena, no fighters, only a health record, an
// object to stand for the victim and the match's notifications.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/combat/HealthData.h"
#include "game/combat/Hit.h"
#include "game/core/GameEvents.h"
#include "game/core/MatchEvents.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

// Members are initialised in the order they are declared: world has to come first, because scene
// refers into it and victimObject is created in that scene.
struct HitFixture : ::testing::Test {
  test::SceneFixture world{[](engine::Scene&) {}};
  engine::Scene& scene = world.scene();
  engine::GameObject& victimObject = scene.CreateGameObject("Victim");
  engine::Event<> onTakeDamage;
  std::vector<std::string> order;  // what happened, in order

  // Capture has to be on before the first hit, since HitLines reads only what the event log has
  // kept.
  HitFixture() { scene.events().SetCapture(true); }

  // Parses every captured line as JSON and keeps copies of the hits, so other kinds of line in the
  // log do not upset the counts.
  [[nodiscard]] std::vector<nlohmann::json> HitLines() const {
    std::vector<nlohmann::json> hits;
    for (const std::string& line : scene.events().lines()) {
      nlohmann::json j = nlohmann::json::parse(line);
      if (j["ev"] == "hit") hits.push_back(j);
    }
    return hits;
  }
};

TEST_F(HitFixture, LowersHealthWritesOneLineAndTellsTheFloorsAboveInOrder) {
  struct Case {
    const char* what;
    int health, amount;
    HitVictimKind kind;
    const char* source;
    bool heroStriking;
    int left;
    bool lethal;
  };
  // Health is not held at zero: 10 - 35 leaves -25. A hit is lethal once nothing is left, so 20 -
  // 20 counts as well, and a hit of 0 still writes its line and raises both notifications.
  const Case cases[] = {
      {"a rival's sword on a prop", 50, 20, HitVictimKind::Prop, "sword", false, 30, false},
      {"the hero's sword on a mob, exactly lethal", 20, 20, HitVictimKind::Mob, "sword", true, 0, true},
      {"a projectile on the hero, overkill", 10, 35, HitVictimKind::Hero, "projectile", false, -25, true},
      {"a melee blow on a rival", 100, 1, HitVictimKind::Rival, "melee", false, 99, false},
      {"a zero hit still counts", 40, 0, HitVictimKind::Rival, "sword", false, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log and the order list outlive a case, so both are emptied; otherwise the check for
    // exactly one hit line would fail from the second case on.
    scene.events().ClearCapture();
    order.clear();
    HealthData health(100);
    health.CurrentHealth = c.health;
    MatchEvents& events = scene.GetSystem<MatchEvents>();
    // This handler runs inside ApplyHit, so its checks see the state at the moment of the
    // notification: health already lowered and the line already written.
    const int landed = events.OnHitLanded.Subscribe([&](const HitLanded& hit) {
      order.push_back("landed");
      // Addresses are compared, so the event must carry the victim's own transform and not an
      // equal one.
      EXPECT_EQ(&hit.victim, &victimObject.transform());
      EXPECT_EQ(hit.victimKind, c.kind);
      EXPECT_EQ(hit.heroStriking, c.heroStriking);
      EXPECT_EQ(hit.bySword, std::string(c.source) == "sword");
      EXPECT_EQ(hit.amount, c.amount);
      EXPECT_EQ(HitLines().size(), 1u) << "the line is written before anyone reacts";
      EXPECT_EQ(health.CurrentHealth, c.left);
    });
    const int hurt = onTakeDamage.Subscribe([&] { order.push_back("took damage"); });

    // The victim refers to the local health record, which is why the new value can be read from it
    // after the call.
    const HitVictim victim{health, victimObject.transform(), GameEvents::Entity(7, "mob", "Victim"), c.kind, onTakeDamage};
    const HitSource by{GameEvents::Entity(3, "rival", "Kai"), c.source, c.heroStriking};
    EXPECT_EQ(ApplyHit(scene, victim, by, c.amount), c.left);

    EXPECT_EQ(health.CurrentHealth, c.left);
    // The match-wide event comes before the victim's own one.
    EXPECT_EQ(order, (std::vector<std::string>{"landed", "took damage"}));
    const std::vector<nlohmann::json> hits = HitLines();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]["attacker"]["name"], "Kai");
    EXPECT_EQ(hits[0]["victim"]["id"], 7);
    EXPECT_EQ(hits[0]["amount"], c.amount);
    EXPECT_EQ(hits[0]["health_after"], c.left);
    EXPECT_EQ(hits[0]["lethal"], c.lethal);
    EXPECT_EQ(hits[0]["source"], c.source);
    // Both events live longer than this iteration, while the handlers capture its locals by
    // reference. Left subscribed, they would run in the next case with dangling references.
    events.OnHitLanded.Unsubscribe(landed);
    onTakeDamage.Unsubscribe(hurt);
  }
}

TEST_F(HitFixture, AnUnknownStrikerIsWrittenAsNull) {
  HealthData health(20);
  // The null attacker must reach the log as a JSON null, and the damage still applies: 20 - 5 =
  // 15.
  ApplyHit(scene, HitVictim{health, victimObject.transform(), GameEvents::Entity(9, "prop", "Barrel 1"), HitVictimKind::Prop, onTakeDamage},
           HitSource{nullptr, "sword", false}, 5);
  const std::vector<nlohmann::json> hits = HitLines();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_TRUE(hits[0]["attacker"].is_null());
  EXPECT_EQ(hits[0]["health_after"], 15);
}

}  // namespace
}  // namespace game
