#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "engine/slicing/SlicingSystem.h"
#include "game/characters/Sword.h"
#include "game/core/GameManager.h"
#include "game/ui/UIManager.h"
#include "game/support/ArenaFixture.h"

namespace game {
namespace {

using test::ArenaFixture;

ArenaData ShortMatch(int rivals) {
  ArenaData a = test::SmallArena(rivals);
  a.countdownSeconds = 2;
  return a;
}

// Keeps everybody apart and out of each other's reach until the timer runs out.
void SpreadOut(ArenaFixture& arena) {
  ArenaFixture::Place(arena.hero(), {-9, 0, -9});
  float x = 9.0f;
  for (Character* r : arena.rivals()) {
    ArenaFixture::Place(*r, {x, 0, 9});
    x -= 9.0f;
  }
}

TEST(MatchTimer, MostExperienceWinsAndATieGoesToTheEarlierEntry) {
  struct Case {
    const char* name;
    int heroXp, rivalXp;
    bool heroFirst;  // hero stands before the rival in the registry on the tie
    bool won;
  };
  const Case cases[] = {{"hero ahead", 60, 40, false, true},
                        {"rival ahead", 40, 60, true, false},
                        {"tie, hero first", 50, 50, true, true},
                        {"tie, rival first", 50, 50, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArenaFixture arena(ShortMatch(1));
    arena.StartMatch();
    SpreadOut(arena);
    Character& hero = arena.hero();
    Character& rival = *arena.rivals()[0];
    hero.LevelData().GainExperience(c.heroXp);
    rival.LevelData().GainExperience(c.rivalXp);
    auto& list = GameManager::Instance().characters;
    list.clear();
    if (c.heroFirst) {
      list.emplace_back(&hero);
      list.emplace_back(&rival);
    } else {
      list.emplace_back(&rival);
      list.emplace_back(&hero);
    }
    // The leaderboard re-sorts every frame once it is up; ties keep this order.
    const double started = arena.engine().time().time();
    ASSERT_TRUE(arena.RunUntil([] { return UIManager::Instance().outcome().has_value(); }, 3.0));
    EXPECT_EQ(UIManager::Instance().outcome()->won, c.won);
    EXPECT_EQ(UIManager::Instance().outcome()->reason, OutcomeReason::Timer);
    // The verdict comes as the two seconds run out, to the frame.
    EXPECT_NEAR(UIManager::Instance().outcome()->gameTime - started, 2.0, 1.0 / 60.0);
  }
}

TEST(MatchTimer, AnEarlierDeathKeepsItsOutcome) {
  ArenaFixture arena(ShortMatch(1));
  arena.StartMatch();
  SpreadOut(arena);
  arena.hero().GetHealthData().CurrentHealth = 1;
  arena.hero().TakeDamage(10, arena.rivals()[0]);
  const int coins = GameManager::Instance().coin;
  arena.Simulate(3.0);
  EXPECT_FALSE(UIManager::Instance().outcome()->won);
  EXPECT_EQ(UIManager::Instance().outcome()->reason, OutcomeReason::HeroDied);
  EXPECT_EQ(GameManager::Instance().coin, coins);  // the timer's verdict paid nothing more
  EXPECT_EQ(arena.Events("outcome").size(), 1u);
}

TEST(CharacterDeath, BodyIsCutInTwoInALaterFrameAndThePiecesVanishInRealTime) {
  ArenaFixture arena;
  arena.StartMatch();
  Character& victim = *arena.rivals()[0];
  victim.GetHealthData().CurrentHealth = 5;
  victim.TakeDamage(10, &arena.hero());  // the hero's kill also slows time down
  auto pieces = [&] {
    std::vector<engine::GameObject*> found;
    for (auto& o : arena.scene().objects()) {
      if ((o->name() == "LowerPiece" || o->name() == "UpperPiece") && o->activeInHierarchy()) found.push_back(o.get());
    }
    return found;
  };
  EXPECT_TRUE(pieces().empty());  // never in the frame of the hit
  ASSERT_TRUE(arena.RunUntil([&] { return pieces().size() == 2; }, 1.0));
  engine::GameObject* flying = nullptr;
  for (auto* p : pieces()) {
    if (p->name() == "UpperPiece") flying = p;
  }
  ASSERT_NE(flying, nullptr);
  EXPECT_NE(flying->GetComponent<engine::Rigidbody>(), nullptr);
  EXPECT_EQ(flying->layer(), engine::Layers::NameToLayer("Sliced"));
  EXPECT_FALSE(victim.animator->gameObject().activeSelf());  // the pieces replace the body
  // Two seconds of real time later the pieces and the sword are hidden, slow motion or not.
  arena.Simulate(2.1);
  EXPECT_TRUE(pieces().empty());
  EXPECT_FALSE(victim.GetSword()->gameObject().activeSelf());
}

}  // namespace
}  // namespace game
