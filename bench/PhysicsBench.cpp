// One physics step of an arena: spinning capsule characters with sword triggers, mobs walking
// at them, static props and trigger zones. BM_PhysicsWorldStep goes through the engine's
// physics layer; BM_BareBulletStep drives the same bodies in Bullet directly (the floor).
// The argument scales the arena: 1 is a match, 10 is ten times every count.

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace {

using namespace engine;

// Fifty steps a second; 50 times 14.4 degrees is 720.
constexpr float kStep = 0.02f;
constexpr float kSpinDegreesPerStep = 14.4f;  // two turns a second

struct Layout {
  int characters, mobs, props, zones;
  float halfSize;  // arena half width, metres
};

// The half width grows with the square root, so area keeps pace with the counts and density stays
// the same. Scale 1 gives 7 characters on a half width of 15 m, scale 10 gives 70 on about 47.4 m.
Layout LayoutFor(int scale) {
  return {7 * scale, 30 * scale, 50 * scale, 10 * scale, 15.0f * std::sqrt(static_cast<float>(scale))};
}

/// Deterministic spread of `count` points over the arena.
glm::vec3 Spot(int i, int count, float halfSize, float y) {
  const float golden = 2.39996323f;
  // The square root spreads points evenly by area along the spiral, and the half keeps the first
  // one off the centre. For 7 points and a half width of 15 the radii run from about 3.6 to 13.0,
  // inside the 0.9 margin.
  const float r = halfSize * 0.9f * std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(count));
  return {r * std::cos(golden * static_cast<float>(i)), y, r * std::sin(golden * static_cast<float>(i))};
}

// A horizontal velocity of 2 m/s towards the origin: (3,1,4) has distance 5 and gives
// (-1.2,0,-1.6). Within half a metre it is zero, which also avoids dividing by a zero length.
glm::vec3 TowardsCentre(const glm::vec3& p) {
  glm::vec3 d(-p.x, 0.0f, -p.z);
  const float len = glm::length(d);
  return len > 0.5f ? d / len * 2.0f : glm::vec3(0.0f);
}

// The arena is built and settled outside the timed loop, so only turning the heroes, steering the
// mobs and the step itself are measured.
void BM_PhysicsWorldStep(benchmark::State& state) {
  const Layout layout = LayoutFor(static_cast<int>(state.range(0)));
  Engine engine;
  engine.AddScene({"arena", [](Scene&) {}});
  engine.LoadScene(0);
  Scene& scene = *engine.activeScene();
  PhysicsWorld& physics = scene.GetSystem<PhysicsWorld>();

  GameObject& ground = scene.CreateGameObject("ground");
  // The ground is 1 m thick, so its top lies at y = 0 and the heights below are measured from it.
  ground.transform().SetPosition({0, -0.5f, 0});
  ground.AddComponent<BoxCollider>().SetSize({layout.halfSize * 2, 1, layout.halfSize * 2});

  std::vector<Transform*> characters;
  for (int i = 0; i < layout.characters; ++i) {
    GameObject& hero = scene.CreateGameObject("hero");
    hero.transform().SetPosition(Spot(i, layout.characters, layout.halfSize, 1.0f));
    // Physics must not tip or turn the heroes; their spin comes from the loop below alone.
    hero.AddComponent<Rigidbody>().SetConstraints(RigidbodyConstraints::FreezeRotation);
    hero.AddComponent<CapsuleCollider>();
    // As a child of the hero the sword follows its turns. Its centre at 1.25 and length of 1.5
    // make it reach from 0.5 to 2.0 m from the hero's axis.
    GameObject& sword = scene.CreateGameObject("sword", &hero.transform());
    sword.transform().SetLocalPosition({1.25f, 0.2f, 0});
    auto& blade = sword.AddComponent<BoxCollider>();
    blade.SetSize({1.5f, 0.2f, 0.2f});
    blade.SetTrigger(true);
    characters.push_back(&hero.transform());
  }
  std::vector<Rigidbody*> mobs;
  for (int i = 0; i < layout.mobs; ++i) {
    GameObject& mob = scene.CreateGameObject("mob");
    // Mob indices start after the characters', leaving the inner points free: at scale 1 they run
    // from 7 to 36 of 37, the first about 6.1 m out. The height 0.8 is half a mob's, so it starts
    // standing on the ground.
    mob.transform().SetPosition(Spot(i + layout.characters, layout.mobs + layout.characters, layout.halfSize, 0.8f));
    auto& rb = mob.AddComponent<Rigidbody>();
    rb.SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto& capsule = mob.AddComponent<CapsuleCollider>();
    capsule.SetRadius(0.4f);
    capsule.SetHeight(1.6f);
    mobs.push_back(&rb);
  }
  for (int i = 0; i < layout.props; ++i) {
    GameObject& prop = scene.CreateGameObject("prop");
    // Striding by 7 samples the whole spiral: at scale 1 the last index is 346 of 353.
    prop.transform().SetPosition(Spot(i * 7 + 3, layout.props * 7 + 3, layout.halfSize, 0.5f));
    prop.AddComponent<BoxCollider>();
  }
  for (int i = 0; i < layout.zones; ++i) {
    GameObject& zone = scene.CreateGameObject("zone");
    zone.transform().SetPosition(Spot(i * 5 + 1, layout.zones * 5 + 1, layout.halfSize, 0.5f));
    auto& box = zone.AddComponent<BoxCollider>();
    box.SetSize({2, 1, 2});
    box.SetTrigger(true);
  }
  for (int i = 0; i < 25; ++i) physics.Step(kStep);  // settle

  for (auto _ : state) {
    for (Transform* hero : characters) hero->RotateAroundUp(kSpinDegreesPerStep);
    for (Rigidbody* mob : mobs) {
      const glm::vec3 v = TowardsCentre(mob->position());
      // The vertical speed is kept, so gravity still acts on a mob that is being steered.
      mob->SetVelocity({v.x, mob->velocity().y, v.z});
    }
    physics.Step(kStep);
  }
  // The pair count after the last step, not an average.
  state.counters["pairs"] = static_cast<double>(physics.triggerPairCount());
}

/// The same arena straight in Bullet: no layers, no components, no events, no transforms.
void BM_BareBulletStep(benchmark::State& state) {
  const Layout layout = LayoutFor(static_cast<int>(state.range(0)));
  // The world keeps pointers to these four, so they are declared before it and destroyed after it.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, -9.81f, 0));
  world.setForceUpdateAllAabbs(false);  // static objects never move here

  // These own everything the world points to, and the world frees none of it. They are declared
  // after the world and so destroyed first, which is why the objects are removed from it at the
  // end.
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<std::unique_ptr<btMotionState>> motions;
  auto addStatic = [&](btCollisionShape* shape, const btVector3& at, bool trigger) {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(shape);
    obj->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                           (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    // New objects start active, and active ones get their bounds refreshed each step even with the
    // setting above; sleeping spares the statics that cost.
    obj->setActivationState(ISLAND_SLEEPING);
    // Static against static is masked out, so props, zones and ground make no pairs among
    // themselves.
    world.addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    objects.push_back(std::move(obj));
    return objects.back().get();
  };
  // Adds a dynamic body of mass 1. The returned pointer stays valid as the vector grows, because
  // the body itself lives on the heap.
  auto addBody = [&](btCollisionShape* shape, const btVector3& at) {
    btVector3 inertia(0, 0, 0);
    shape->calculateLocalInertia(1.0f, inertia);
    motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), at)));
    auto body = std::make_unique<btRigidBody>(1.0f, motions.back().get(), shape, inertia);
    // Matches FreezeRotation in the engine's arena.
    body->setAngularFactor(btVector3(0, 0, 0));
    // A body that fell asleep would drop out of the step and make it look cheaper.
    body->setActivationState(DISABLE_DEACTIVATION);
    btRigidBody* raw = body.get();
    world.addRigidBody(raw);
    objects.push_back(std::move(body));
    return raw;
  };
  auto v3 = [](const glm::vec3& v) { return btVector3(v.x, v.y, v.z); };

  // Bullet takes half extents: 0.5 is the same 1 m thick ground.
  shapes.push_back(std::make_unique<btBoxShape>(btVector3(layout.halfSize, 0.5f, layout.halfSize)));
  addStatic(shapes.back().get(), btVector3(0, -0.5f, 0), false);

  // Bullet has no parent and child objects here, so the blade is kept beside its body and placed
  // by hand.
  struct Hero {
    btRigidBody* body;
    btCollisionObject* blade;
  };
  std::vector<Hero> heroes;
  for (int i = 0; i < layout.characters; ++i) {
    // Bullet's capsule height is the straight part only: 1.0 plus two radii of 0.5 is 2 m overall.
    // The mobs' 0.4 and 0.8 likewise make 1.6 m.
    shapes.push_back(std::make_unique<btCapsuleShape>(0.5f, 1.0f));
    btRigidBody* body = addBody(shapes.back().get(), v3(Spot(i, layout.characters, layout.halfSize, 1.0f)));
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.75f, 0.1f, 0.1f)));
    auto blade = std::make_unique<btCollisionObject>();
    blade->setCollisionShape(shapes.back().get());
    // Moved by the loop and not by the solver; it reports contacts but pushes nothing.
    blade->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    blade->setActivationState(DISABLE_DEACTIVATION);
    world.addCollisionObject(blade.get(), btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
    // The raw pointer is taken before the move below empties `blade`.
    heroes.push_back({body, blade.get()});
    objects.push_back(std::move(blade));
  }
  std::vector<btRigidBody*> mobs;
  for (int i = 0; i < layout.mobs; ++i) {
    shapes.push_back(std::make_unique<btCapsuleShape>(0.4f, 0.8f));
    mobs.push_back(addBody(shapes.back().get(),
                           v3(Spot(i + layout.characters, layout.mobs + layout.characters, layout.halfSize, 0.8f))));
  }
  for (int i = 0; i < layout.props; ++i) {
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
    addStatic(shapes.back().get(), v3(Spot(i * 7 + 3, layout.props * 7 + 3, layout.halfSize, 0.5f)), false);
  }
  for (int i = 0; i < layout.zones; ++i) {
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(1.0f, 0.5f, 1.0f)));
    addStatic(shapes.back().get(), v3(Spot(i * 5 + 1, layout.zones * 5 + 1, layout.halfSize, 0.5f)), true);
  }
  const btTransform bladeOffset(btQuaternion::getIdentity(), btVector3(1.25f, 0.2f, 0));
  // With zero substeps allowed, Bullet makes exactly one step of the given length instead of
  // dividing time up itself.
  for (int i = 0; i < 25; ++i) world.stepSimulation(kStep, 0, kStep);

  const btQuaternion spin(btVector3(0, 1, 0), kSpinDegreesPerStep * SIMD_PI / 180.0f);
  int overlaps = 0;
  for (auto _ : state) {
    for (Hero& h : heroes) {
      btTransform t = h.body->getWorldTransform();
      t.setRotation(spin * t.getRotation());
      h.body->setCenterOfMassTransform(t);
      // Uses the transform just turned, so the blade follows this step's rotation and not the last
      // one's.
      h.blade->setWorldTransform(t * bladeOffset);
    }
    for (btRigidBody* mob : mobs) {
      const btVector3& p = mob->getWorldTransform().getOrigin();
      const glm::vec3 v = TowardsCentre({p.x(), p.y(), p.z()});
      mob->setLinearVelocity(btVector3(v.x, mob->getLinearVelocity().y(), v.z));
    }
    world.stepSimulation(kStep, 0, kStep);
    overlaps = 0;  // the least a trigger pass must do: look at every manifold
    // A manifold can exist for a pair whose bounds overlap without touching, so only those with
    // contacts count.
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) overlaps += dispatcher.getManifoldByIndexInternal(m)->getNumContacts() > 0;
    benchmark::DoNotOptimize(overlaps);
  }
  state.counters["manifolds"] = overlaps;
  // Must come before the objects are freed, or the world's destructor would walk over dangling
  // pointers.
  for (auto& obj : objects) world.removeCollisionObject(obj.get());
}

}  // namespace

// Both benchmarks take the same scales, so their times compare line by line; 10 means 70 heroes,
// 300 mobs, 500 props and 100 zones.
BENCHMARK(BM_PhysicsWorldStep)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBulletStep)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
