/*
 * These tests cover the overhead health bars of mobs and props, from creation through damage to
 * hiding and return. A hit goes through TakeDamage and changes the label at once, while the fills
 * follow as tweens over later frames, so the tests check text right after the hit and fills after
 * simulated time. Mob bars are made at match start and follow their mob; prop bars exist from the
 * menu on and stay put. The tweens carry an id for each bar, so that a bar refreshing its own does
 * not stop another's.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/mobs/Mob.h"
#include "game/props/SliceableObject.h"
#include "game/support/ArenaFixture.h"
#include "game/ui/HealthBar.h"
#include "game/ui/HudFactory.h"
#include "game/ui/MobUi.h"
#include "game/ui/SliceableUi.h"

namespace game {
namespace {

using test::ArenaFixture;

// An arena without rivals, holding one mob and one prop. The tests below read the mob's level 3
// and 60 health and the prop's 20 health back from the bars, so changing them here breaks the
// labels and fill values expected there.
ArenaData BarArena() {
  MobSpec mob;
  mob.level = 3;
  mob.health = 60;
  mob.patrolRange = 0.0f;
  PropSpec prop;
  prop.position = {9.0f, 0.0f, -3.0f};
  prop.health = 20;
  return test::WithProp(test::WithMob(test::SmallArena(0), mob, {8.0f, 0.0f, -9.0f}), prop);
}

TEST(MobBar, AppearsAtMatchStartWithLevelAndHealthAndFollowsItsMob) {
  ArenaFixture arena(BarArena());
  Mob& mob = *GameManager::Instance().mobs.at(0);
  EXPECT_EQ(mob.mobUi(), nullptr);  // made when the match starts
  arena.StartMatch();
  ArenaFixture::Place(arena.hero(), {-8.0f, 0.0f, 12.0f});
  MobUi* bar = mob.mobUi()->GetComponent<MobUi>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->owner(), &mob);
  EXPECT_TRUE(bar->gameObject().activeSelf());
  EXPECT_EQ(bar->levelText->text, "Lvl 3");  // at binding; the health with the first physics step
  arena.Simulate(0.05);
  EXPECT_EQ(bar->healthText->text, "60/60");
  // The mob is moved through its nav agent, and the bar must have caught up within the next few
  // physics steps.
  mob.agent()->Warp(mob.transform().position() + glm::vec3(-2.0f, 0.0f, 1.0f));
  arena.Simulate(0.05);
  EXPECT_LT(glm::distance(bar->transform().position(), mob.transform().position()), 1e-4f);

  // 60 - 15 leaves 45, and 45 / 60 = 0.75 is the value both fills must settle at. The label is
  // already right before any time has passed.
  mob.TakeDamage(15, &arena.hero());
  EXPECT_EQ(bar->healthText->text, "45/60");
  arena.Simulate(0.1);
  EXPECT_LT(bar->healthBar->value(), 1.0f);
  EXPECT_LE(bar->healthBar->value(), bar->healthBarWhite->value());  // the white fill trails
  arena.Simulate(1.0);
  EXPECT_NEAR(bar->healthBar->value(), 0.75f, 0.01f);
  EXPECT_NEAR(bar->healthBarWhite->value(), 0.75f, 0.01f);

  // 60 damage against the 45 left kills the mob, and its bar goes within the call. The same bar
  // object is back 15.1 s later, and after a little more time its label and fill are full again.
  mob.TakeDamage(60, &arena.hero());
  EXPECT_FALSE(bar->gameObject().activeSelf());
  arena.Simulate(15.1);
  EXPECT_TRUE(bar->gameObject().activeSelf());
  arena.Simulate(0.6);
  EXPECT_EQ(bar->healthText->text, "60/60");
  EXPECT_NEAR(bar->healthBar->value(), 1.0f, 0.01f);
}

TEST(MobBar, MarksEveryMobAboveTheHerosLevelAndCalmsAsTheHeroCatchesUp) {
  // The shipped arena's groups: level 1 slimes up to level 5 golems.
  ArenaFixture arena(test::ShippedArena());
  arena.StartMatch();
  arena.Simulate(0.05);
  Character& hero = arena.hero();
  const auto check = [&](int heroLevel) {
    SCOPED_TRACE(testing::Message() << "hero at level " << heroLevel);
    EXPECT_EQ(hero.LevelData().Level(), heroLevel);
    int marked = 0, calm = 0;
    for (auto& ref : GameManager::Instance().mobs) {
      Mob& mob = *ref;
      MobUi* bar = mob.mobUi() ? mob.mobUi()->GetComponent<MobUi>() : nullptr;
      if (!bar) {
        // Reported without leaving the lambda: an ASSERT would need a void return type, and going
        // on lets the other mobs be checked as well.
        ADD_FAILURE() << mob.gameObject().name() << " has no bar";
        continue;
      }
      // Strictly above: a mob on the hero's own level counts as calm. The mark, the badge colour
      // and showsDanger() must all agree with this one comparison.
      const bool above = mob.LevelData().Level() > heroLevel;
      EXPECT_EQ(bar->showsDanger(), above) << mob.gameObject().name();
      EXPECT_EQ(bar->dangerMark->activeSelf(), above) << mob.gameObject().name();
      EXPECT_EQ(bar->levelBadge->color, above ? Palette::Danger : Palette::Accent) << mob.gameObject().name();
      EXPECT_EQ(bar->levelText->text, "Lvl " + std::to_string(mob.LevelData().Level()));
      (above ? marked : calm) += 1;
    }
    // The caller compares the two counts between hero levels. Their sum must stay the same, since
    // levelling up moves mobs from marked to calm but removes none.
    return std::pair{marked, calm};
  };
  const auto [marked1, calm1] = check(1);
  EXPECT_GT(marked1, 0);
  EXPECT_GT(calm1, 0) << "the arena has level 1 mobs a newcomer can take on";
  // Level 3: two levels up, the bars follow in the next physics step.
  while (hero.LevelData().Level() < 3) GameEvents::GrantExperience(hero, 10);
  arena.Simulate(0.05);
  const auto [marked3, calm3] = check(3);
  EXPECT_LT(marked3, marked1);
  EXPECT_EQ(marked3 + calm3, marked1 + calm1);
}

TEST(MobBar, LetsGoOfItsMobWhenDestroyed) {
  ArenaFixture arena(BarArena());
  arena.StartMatch();
  Mob& mob = *GameManager::Instance().mobs.at(0);
  // Counted while the bar is still subscribed. Exactly one subscriber must go with it, so a bar
  // that leaves its handler behind fails here even if the later hit happens to do no harm.
  const auto subscribers = mob.OnTakeDamage().SubscriberCount();
  arena.scene().Destroy(*mob.mobUi());
  arena.engine().StepFrames(1);
  EXPECT_EQ(mob.OnTakeDamage().SubscriberCount(), subscribers - 1);
  mob.TakeDamage(5, &arena.hero());  // nothing to refresh, nothing breaks
  EXPECT_EQ(mob.GetHealthData().CurrentHealth, 55);
}

TEST(PropBar, VisibleFromCreationStaysPutAndHidesAfterTheBreakingHit) {
  ArenaFixture arena(BarArena());
  SliceableObject& prop = *GameManager::Instance().sliceableObjects.at(0);
  SliceableUi* bar = prop.bar()->GetComponent<SliceableUi>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->gameObject().activeSelf());  // already in the menu
  EXPECT_EQ(bar->healthText->text, "20/20");
  EXPECT_EQ(bar->transform().position(), prop.transform().position());
  arena.StartMatch();
  ArenaFixture::Place(arena.hero(), {-8.0f, 0.0f, 12.0f});
  prop.TakeDamage(25, &arena.hero());
  EXPECT_EQ(bar->healthText->text, "0/20") << "the overkill is not shown";
  EXPECT_EQ(prop.GetHealthData().CurrentHealth, -5) << "only the text is clamped";
  // The bar outlives the breaking hit for a moment: it is still up after 0.25 s and hidden by 0.35
  // s, which leaves time to see the label at zero.
  arena.Simulate(0.25);
  EXPECT_TRUE(bar->gameObject().activeSelf());
  arena.Simulate(0.1);
  EXPECT_FALSE(bar->gameObject().activeSelf());
  EXPECT_EQ(bar->transform().position(), prop.transform().position());
}

TEST(OverheadBars, HealthTextNeverReadsBelowZero) {
  struct Case {
    int current, max;
    const char* shown;
  };
  // Only the lower end is clamped: -20 reads as 0, while 130 of 100 is shown as it is.
  for (const Case& c : {Case{10, 10, "10/10"}, Case{1, 10, "1/10"}, Case{0, 10, "0/10"}, Case{-20, 10, "0/10"},
                        Case{-1, 60, "0/60"}, Case{130, 100, "130/100"}}) {
    EXPECT_EQ(HealthBar::HealthLabel(c.current, c.max), c.shown) << c.current << " of " << c.max;
  }
}

TEST(OverheadBars, EachBarTagsItsTweensWithItsOwnId) {
  ArenaFixture arena(BarArena());
  arena.StartMatch();
  Mob& mob = *GameManager::Instance().mobs.at(0);
  SliceableObject& prop = *GameManager::Instance().sliceableObjects.at(0);
  // With a shared id, the mob bar's refresh would also kill the glide that the prop's hit has just
  // started.
  EXPECT_NE(mob.mobUi()->GetComponent<MobUi>()->TweenId(), prop.bar()->GetComponent<SliceableUi>()->TweenId());
  prop.TakeDamage(5, &arena.hero());
  arena.engine().StepFrames(2);  // the mob bar refreshes (and kills its own tweens) every step
  EXPECT_TRUE(arena.scene().tweens().IsTweening(prop.bar()->GetComponent<SliceableUi>()->TweenId()));
}

TEST(OverheadBars, RefreshedEveryStepTheFillsGlideOnAndANewHealthIsTakenAtOnce) {
  ArenaFixture arena(BarArena());
  arena.StartMatch();
  ArenaFixture::Place(arena.hero(), {-8.0f, 0.0f, 12.0f});
  Mob& mob = *GameManager::Instance().mobs.at(0);
  MobUi* bar = mob.mobUi()->GetComponent<MobUi>();
  arena.Simulate(0.05);
  mob.TakeDamage(15, &arena.hero());  // 45/60: both fills head for 0.75
  // Sent towards 0.75 again every step, the fills keep closing in and never turn back.
  float red = bar->healthBar->value();
  // Keeps how far the red fill moved in the latest frame, as the yardstick for the first frame
  // after the second hit.
  float lastDrop = 0.0f;
  for (int frame = 0; frame < 12; ++frame) {
    arena.engine().StepFrames(1);
    EXPECT_LE(bar->healthBar->value(), red) << frame;
    EXPECT_GE(bar->healthBar->value(), 0.75f) << frame;
    // White may equal red but must not fall below it, or the trailing part would vanish behind the
    // red fill.
    EXPECT_GE(bar->healthBarWhite->value(), bar->healthBar->value()) << frame;
    lastDrop = red - bar->healthBar->value();
    red = bar->healthBar->value();
  }
  EXPECT_LT(red, 0.85f);
  EXPECT_GT(lastDrop, 0.0f);
  EXPECT_EQ(bar->healthText->text, "45/60");
  // Another hit: the label at once, and in the next frame the red fill heads for 0.5, a far
  // longer way than what was left to 0.75.
  mob.TakeDamage(15, &arena.hero());
  EXPECT_EQ(bar->healthText->text, "30/60");
  arena.engine().StepFrames(1);
  // The red fill is between 0.75 and 0.85 here, so less than 0.1 was left to the old target, while
  // at least 0.25 is left to the new one at 30 / 60 = 0.5. A fill still gliding to 0.75 could not
  // make this jump.
  EXPECT_GT(red - bar->healthBar->value(), 2.0f * lastDrop);
  EXPECT_GT(bar->healthBar->value(), 0.5f);
  // Kill returns how many tweens it stopped: one for the red fill and one for the white. More
  // would mean that refreshes pile up new tweens on old ones. It comes last because it ends both
  // glides.
  EXPECT_EQ(arena.scene().tweens().Kill(bar->TweenId()), 2) << "two glides, however often refreshed";
}

}  // namespace
}  // namespace game
