/*
 * Checks which enter and exit messages overlapping colliders send when a trigger is involved, to
 * whom they go and in which step. The tests place boxes so that they overlap or miss by known
 * amounts, advance the scene with Run, and compare what TakeEvents hands back with exact strings,
 * so both the order and the number of messages count. TakeEvents also empties the list, which is
 * why it has to be called between phases: leftovers would spill into the next comparison. The
 * layer matrix is global state that some tests change, so the table over layers sets it up again
 * for each row.
 */
#include <functional>

#include <gtest/gtest.h>

#include "engine/physics/PhysicsTestScene.h"

using namespace engine;
using namespace physics_test;

namespace {

using Strings = std::vector<std::string>;

// Boxes made through Floating report their messages without further setup, while objects built by
// hand with Object need their own TriggerProbe pointing at `events`.
struct PhysicsTriggers : PhysicsScene {
  /// A box of `kind` with gravity off, so only the test moves it.
  GameObject& Floating(const std::string& name, const glm::vec3& position, const glm::vec3& size, Kind kind,
                       bool trigger) {
    GameObject& go = Box(name, position, size, kind, trigger);
    // A box that has no Rigidbody gives null here and has no gravity to switch off.
    if (auto* rb = go.GetComponent<Rigidbody>()) rb->SetUseGravity(false);
    return go;
  }
};

/// Switches another object's collider off as soon as it hears an enter.
class DisableOnEnter : public Component {
 public:
  explicit DisableOnEnter(Collider* target) : _target(target) {}
  // Runs in the middle of message delivery, so the target's collider goes off while other enters
  // of the same step may still be waiting.
  void OnTriggerEnter(Collider& /*other*/) override { _target->SetEnabled(false); }

 private:
  // Not owned: the target has to stay alive for as long as this component can hear an enter.
  Collider* _target;
};

}  // namespace

// The table spells out one rule: a pair reports when at least one side is a trigger and at least
// one side carries a body, kinematic or dynamic. Two static colliders stay silent even if both are
// triggers, and so do two solid ones.
TEST_F(PhysicsTriggers, PairsReportToBothSidesWhenOneCarriesABody) {
  struct Case {
    Kind kindA;
    bool triggerA;
    Kind kindB;
    bool triggerB;
    bool reports;
  };
  const Case cases[] = {
      {Kind::Dynamic, false, Kind::Static, true, true},
      {Kind::Kinematic, false, Kind::Static, true, true},
      {Kind::Kinematic, true, Kind::Static, true, true},
      {Kind::Kinematic, true, Kind::Static, false, true},
      {Kind::Dynamic, true, Kind::Static, false, true},
      {Kind::Kinematic, false, Kind::Kinematic, true, true},
      {Kind::Kinematic, true, Kind::Kinematic, true, true},
      {Kind::Dynamic, true, Kind::Dynamic, true, true},
      {Kind::Static, false, Kind::Static, true, false},
      {Kind::Static, true, Kind::Static, true, false},
      {Kind::Kinematic, false, Kind::Static, false, false},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(index++));
    // The names A and B come back in each row, so the boxes of the row before must be gone first.
    Reload();
    // A spans x from 0 to 1 and B from -0.5 to 0.5, so they share half a unit until A is moved to
    // x = 50.
    GameObject& a = Floating("A", {0.5f, 0, 0}, {1, 1, 1}, c.kindA, c.triggerA);
    Floating("B", {0, 0, 0}, {1, 1, 1}, c.kindB, c.triggerB);
    Run(1);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(TakeEvents(), (c.reports ? Strings{"A enter B", "B enter A"} : Strings{}));
    Run(10);
    EXPECT_EQ(TakeEvents(), Strings{});  // still overlapping: nothing new
    // One overlap is one pair, although it sends two messages.
    EXPECT_EQ(physics->triggerPairCount(), c.reports ? 1u : 0u);
    a.transform().SetPosition({50, 0, 0});
    Run(1);
    EXPECT_EQ(TakeEvents(), (c.reports ? Strings{"A exit B", "B exit A"} : Strings{}));
    Run(5);
    EXPECT_EQ(TakeEvents(), Strings{});
  }
}

// Three timings are pinned down. Disabling a collider or deactivating an object reports to both
// sides at once. Destroying something waits for a step, and a destroyed object no longer hears its
// own exit. Changes to layers, matrix, trigger flag or body also wait for a step and then reach
// both sides.
TEST_F(PhysicsTriggers, LeavingEndsTheOverlapForBothSides) {
  using Act = std::function<void(PhysicsTriggers&, GameObject& zone, GameObject& mover)>;
  struct Case {
    const char* what;
    Act act;
    Strings atOnce;     // right after acting, before any step
    Strings afterSteps;  // over the next two frames
    Act undo;           // nullptr when there is no way back
  };
  const int mob = Layers::NameToLayer("Mob");
  const int threat = Layers::NameToLayer("Threat");
  const Strings both{"zone exit mover", "mover exit zone"};
  const Strings none;
  const Case cases[] = {
      {"mover collider disabled", [](PhysicsTriggers&, GameObject&, GameObject& m) { BoxOf(m).SetEnabled(false); }, both,
       none, [](PhysicsTriggers&, GameObject&, GameObject& m) { BoxOf(m).SetEnabled(true); }},
      {"zone collider disabled", [](PhysicsTriggers&, GameObject& z, GameObject&) { BoxOf(z).SetEnabled(false); }, both,
       none, [](PhysicsTriggers&, GameObject& z, GameObject&) { BoxOf(z).SetEnabled(true); }},
      {"mover deactivated", [](PhysicsTriggers&, GameObject&, GameObject& m) { m.SetActive(false); }, both, none,
       [](PhysicsTriggers&, GameObject&, GameObject& m) { m.SetActive(true); }},
      {"mover parent deactivated",
       [](PhysicsTriggers& t, GameObject&, GameObject& m) {
         // The holder is kept nowhere but in the parent link, which is where the undo looks for
         // it.
         GameObject& holder = t.Object("holder", {0, 0, 0});
         m.transform().SetParent(&holder.transform());
         holder.SetActive(false);
       },
       both, none, [](PhysicsTriggers&, GameObject&, GameObject& m) { m.transform().parent()->gameObject().SetActive(true); }},
      {"mover destroyed", [](PhysicsTriggers& t, GameObject&, GameObject& m) { t.scene->Destroy(m); }, none,
       {"zone exit mover"}, nullptr},
      {"zone destroyed", [](PhysicsTriggers& t, GameObject& z, GameObject&) { t.scene->Destroy(z); }, none,
       {"mover exit zone"}, nullptr},
      {"mover collider destroyed", [](PhysicsTriggers& t, GameObject&, GameObject& m) { t.scene->Destroy(BoxOf(m)); }, none,
       both, nullptr},
      {"mover moved to a layer that does not meet the zone's",
       [mob](PhysicsTriggers&, GameObject&, GameObject& m) { m.SetLayer(mob); }, none, both,
       [](PhysicsTriggers&, GameObject&, GameObject& m) { m.SetLayer(0); }},
      {"matrix changed", [threat](PhysicsTriggers&, GameObject&, GameObject&) { Layers::SetCollision(0, threat, false); },
       none, both, [threat](PhysicsTriggers&, GameObject&, GameObject&) { Layers::SetCollision(0, threat, true); }},
      // Two static colliders are left: they part at the step after the body goes.
      {"mover rigidbody removed",
       [](PhysicsTriggers& t, GameObject&, GameObject& m) { t.scene->Destroy(*m.GetComponent<Rigidbody>()); }, none, both,
       nullptr},
      {"zone no longer a trigger", [](PhysicsTriggers&, GameObject& z, GameObject&) { BoxOf(z).SetTrigger(false); }, none,
       both, [](PhysicsTriggers&, GameObject& z, GameObject&) { BoxOf(z).SetTrigger(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reload();
    // The "matrix changed" row alters the global matrix, so each row returns to the defaults
    // before it switches off mob against threat, the setting the layer row depends on.
    Layers::ResetToDefaults();
    Layers::SetCollision(mob, threat, false);
    GameObject& zone = Floating("zone", {0, 0, 0}, {2, 2, 2}, Kind::Static, true);
    zone.SetLayer(threat);
    GameObject& mover = Floating("mover", {0.5f, 0, 0}, {1, 1, 1}, Kind::Kinematic, false);
    Run(1);
    ASSERT_EQ(TakeEvents(), (Strings{"zone enter mover", "mover enter zone"}));
    c.act(*this, zone, mover);
    // Taken before any Run, so it holds just what the act itself delivered.
    EXPECT_EQ(TakeEvents(), c.atOnce);
    Run(2);
    EXPECT_EQ(TakeEvents(), c.afterSteps);
    Run(3);
    EXPECT_EQ(TakeEvents(), none);
    EXPECT_EQ(physics->triggerPairCount(), 0u);
    // Rows without a way back carry a null function. For the others the overlap has to start
    // afresh, with a full pair of enters.
    if (c.undo) {
      c.undo(*this, zone, mover);
      Run(1);
      EXPECT_EQ(TakeEvents(), (Strings{"zone enter mover", "mover enter zone"}));
    }
  }
}

// The body sits on the hero and the trigger on its child, so the messages name the sword and the
// hero's own probe stays silent. The blade spans x from 0.5 to 2 and the enemy starts at 1.5.
TEST_F(PhysicsTriggers, ChildTriggerReportsToTheChildOnly) {
  GameObject& enemy = Floating("enemy", {2, 1, 0}, {1, 2, 1}, Kind::Static, false);
  GameObject& hero = Object("hero", {0, 1, 0});
  auto& body = hero.AddComponent<Rigidbody>();
  body.SetKinematic(true);
  hero.AddComponent<CapsuleCollider>();
  hero.AddComponent<TriggerProbe>(&events);
  GameObject& sword = Object("sword", {1.25f, 1, 0}, &hero.transform());
  auto& blade = sword.AddComponent<BoxCollider>();
  blade.SetSize({1.5f, 0.2f, 0.2f});
  blade.SetTrigger(true);
  sword.AddComponent<TriggerProbe>(&events);
  Run(1);
  EXPECT_EQ(blade.attachedRigidbody(), &body);
  EXPECT_EQ(TakeEvents(), (Strings{"enemy enter sword", "sword enter enemy"}));
  // Spinning half a turn swings the blade to the other side.
  for (int i = 0; i < 6; ++i) {
    // Six turns of 30 degrees make 180, which puts the blade between x = -2 and -0.5, well away
    // from the enemy.
    hero.transform().RotateAroundUp(30.0f);
    Run(1);
  }
  EXPECT_EQ(TakeEvents(), (Strings{"enemy exit sword", "sword exit enemy"}));
  (void)enemy;
}

// The post covers x from 1.5 to 2.5. Size, centre and scale of the blade are changed in turn, and
// each change has to show in the next step although no object moved.
TEST_F(PhysicsTriggers, ResizingATriggerAtRunTimeChangesItsOverlaps) {
  Floating("post", {2, 0, 0}, {1, 1, 1}, Kind::Static, false);
  GameObject& hero = Floating("hero", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, Kind::Kinematic, false);
  GameObject& sword = Object("sword", {0, 0, 0}, &hero.transform());
  auto& blade = sword.AddComponent<BoxCollider>();
  blade.SetTrigger(true);
  sword.AddComponent<TriggerProbe>(&events);
  Run(2);
  EXPECT_EQ(TakeEvents(), Strings{});
  blade.SetSize({4, 1, 1});  // reaches x = 2 now
  Run(1);
  EXPECT_EQ(TakeEvents(), (Strings{"post enter sword", "sword enter post"}));
  blade.SetSize({1, 1, 1});
  Run(1);
  EXPECT_EQ(TakeEvents(), (Strings{"post exit sword", "sword exit post"}));
  // The blade now spans 0.75 to 1.75 and touches the post. Halving the x scale below brings the
  // centre to 0.625 and the width to 0.5, so it ends at 0.875.
  blade.SetCenter({1.25f, 0, 0});
  Run(1);
  EXPECT_EQ(TakeEvents(), (Strings{"post enter sword", "sword enter post"}));
  sword.transform().SetLocalScale({0.5f, 1, 1});  // centre and size shrink with the scale
  Run(1);
  EXPECT_EQ(TakeEvents(), (Strings{"post exit sword", "sword exit post"}));
}

TEST_F(PhysicsTriggers, BodyPartsReportTheirOwnCollider) {
  GameObject& zone = Floating("zone", {3, 0, 0}, {1, 1, 1}, Kind::Static, true);
  GameObject& cart = Floating("cart", {0, 0, 0}, {1, 1, 1}, Kind::Kinematic, false);
  GameObject& wing = Object("wing", {3, 0, 0}, &cart.transform());
  wing.AddComponent<BoxCollider>();
  wing.AddComponent<TriggerProbe>(&events);
  Run(1);
  EXPECT_EQ(TakeEvents(), (Strings{"zone enter wing", "wing enter zone"}));
  // The wing travels along to x = 6. One step thus ends the wing's pair and begins the cart's,
  // with the exits delivered first.
  cart.transform().SetPosition({3, 0, 0});  // now the cart's own box is in, the wing is out
  Run(1);
  EXPECT_EQ(TakeEvents(), (Strings{"zone exit wing", "wing exit zone", "zone enter cart", "cart enter zone"}));
  (void)zone;
}

TEST_F(PhysicsTriggers, BodyPartsOnOtherLayersKeepTheirOwnLayer) {
  const int mob = Layers::NameToLayer("Mob");
  const int threat = Layers::NameToLayer("Threat");
  Layers::SetCollision(mob, threat, false);
  GameObject& zone = Floating("zone", {3, 0, 0}, {1, 1, 1}, Kind::Static, true);
  zone.SetLayer(threat);
  GameObject& cart = Floating("cart", {0, 0, 0}, {1, 1, 1}, Kind::Kinematic, false);
  GameObject& wing = Object("wing", {3, 0, 0}, &cart.transform());
  wing.SetLayer(mob);
  wing.AddComponent<BoxCollider>();
  wing.AddComponent<TriggerProbe>(&events);
  Run(2);
  EXPECT_EQ(TakeEvents(), Strings{});  // the wing is on a layer the zone does not meet
  cart.transform().SetPosition({3, 0, 0});
  Run(1);
  EXPECT_EQ(TakeEvents(), (Strings{"zone enter cart", "cart enter zone"}));
  // Rays see each part on its own layer too.
  RaycastHit hit;
  // The wing's near face is at x = 6.5 and the cart's at 3.5, so the second ray passes through the
  // wing because its mask leaves the mob layer out.
  ASSERT_TRUE(physics->Raycast({10, 0, 0}, {-1, 0, 0}, 10, Layers::MaskOf(mob), hit));
  EXPECT_EQ(hit.gameObject, &wing);
  ASSERT_TRUE(physics->Raycast({10, 0, 0}, {-1, 0, 0}, 10, Layers::MaskOf(0), hit));
  EXPECT_EQ(hit.gameObject, &cart);
}

TEST_F(PhysicsTriggers, DynamicBodyFallsThroughATriggerOntoTheGround) {
  Ground();
  Floating("zone", {0, 3, 0}, {4, 1, 4}, Kind::Static, true);
  GameObject& box = Box("box", {0, 6, 0}, {1, 1, 1}, Kind::Dynamic);
  Strings all;
  // Messages are gathered over the whole fall, so a repeated enter during the many steps inside
  // the zone would show up in the final list.
  for (int i = 0; i < 150; ++i) {
    Run(1);
    for (auto& e : TakeEvents()) all.push_back(e);
  }
  EXPECT_EQ(all, (Strings{"zone enter box", "box enter zone", "zone exit box", "box exit zone"}));
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTriggers, AnEnterNotYetDeliveredIsDroppedWhenItsColliderLeavesFirst) {
  GameObject& zone = Floating("zone", {0, 0, 0}, {4, 4, 4}, Kind::Static, true);
  GameObject& a = Floating("a", {1, 0, 0}, {1, 1, 1}, Kind::Kinematic, false);
  GameObject& b = Floating("b", {-1, 0, 0}, {1, 1, 1}, Kind::Kinematic, false);
  // Both boxes enter in the same step and a's message comes first. It switches b off, so b's
  // waiting enter is dropped, and no exit follows for an enter nobody heard.
  a.AddComponent<DisableOnEnter>(&BoxOf(b));
  Run(1);
  EXPECT_EQ(TakeEvents(), (Strings{"zone enter a", "a enter zone"}));
  BoxOf(b).SetEnabled(true);
  Run(1);
  EXPECT_EQ(TakeEvents(), (Strings{"zone enter b", "b enter zone"}));
  (void)zone;
}

TEST_F(PhysicsTriggers, DisablingTheOtherSideInsideAnEnterStillPairsUp) {
  GameObject& zone = Floating("zone", {0, 0, 0}, {4, 4, 4}, Kind::Static, true);
  GameObject& a = Floating("a", {1, 0, 0}, {1, 1, 1}, Kind::Kinematic, false);
  // The zone hears the enter first and switches the mover off before the mover hears it.
  zone.AddComponent<DisableOnEnter>(&BoxOf(a));
  Run(1);
  // The mover still gets the enter that was already under way, and the exits follow within the
  // same step, so each side sees a matching enter and exit.
  EXPECT_EQ(TakeEvents(), (Strings{"zone enter a", "a enter zone", "zone exit a", "a exit zone"}));
}

TEST_F(PhysicsTriggers, UnloadingTheSceneDeliversNoExits) {
  Floating("zone", {0, 0, 0}, {2, 2, 2}, Kind::Static, true);
  Floating("mover", {0.5f, 0, 0}, {1, 1, 1}, Kind::Kinematic, false);
  Run(1);
  // Without this overlap the empty list after the load would prove nothing.
  ASSERT_EQ(TakeEvents(), (Strings{"zone enter mover", "mover enter zone"}));
  engine.LoadScene(0);
  EXPECT_EQ(TakeEvents(), Strings{});
}
