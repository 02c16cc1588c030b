#include "FrameFloor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "game/characters/Character.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion Bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
btTransform Bt(const glm::vec3& p, const glm::quat& q) { return btTransform(Bt(q), Bt(p)); }

/// What the pair filter knows of an object (its user pointer).
struct Tag {
  engine::LayerMask bits = 0;
  engine::LayerMask meets = 0;
  int owner = -1;  // body index, -1 for a static collider
  bool trigger = false;
  bool dynamic = false;
};

/// The same pair rules the engine applies, and nothing more.
struct Filter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const auto* a = static_cast<const Tag*>(static_cast<const btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    const auto* b = static_cast<const Tag*>(static_cast<const btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    if ((a->meets & b->bits) == 0) return false;
    if (a->owner < 0 && b->owner < 0) return false;
    if (a->owner == b->owner) return false;
    if (!a->trigger && !b->trigger) return a->dynamic || b->dynamic;
    return true;
  }
};

/// Shape of a collider at its object's current world scale, with the engine's own sizing rules.
std::unique_ptr<btCollisionShape> ShapeOf(const engine::Collider& c) {
  const glm::vec3 scale = c.transform().lossyScale();
  if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&c)) {
    return std::make_unique<btBoxShape>(Bt(glm::max(glm::abs(box->size() * scale) * 0.5f, glm::vec3(1e-4f))));
  }
  if (const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&c)) {
    const float r = std::max(std::abs(capsule->radius()) * std::max(std::abs(scale.x), std::abs(scale.z)), 1e-4f);
    const float half = std::abs(capsule->height() * scale.y) * 0.5f;
    return std::make_unique<btCapsuleShape>(r, std::max(half - r, 0.0f) * 2.0f);
  }
  // Any other shape: its world box.
  const engine::Bounds b = c.bounds();
  return std::make_unique<btBoxShape>(Bt(glm::max(b.extents(), glm::vec3(1e-4f))));
}

/// A root object that moves: walked by an agent and/or spinning, carrying bodies and triggers.
struct Mover {
  engine::NavAgentId agent;
  float spinDegreesPerSecond = 0.0f;
  glm::vec3 position{0.0f};
  float yaw = 0.0f;  // degrees turned since the snapshot
  glm::quat baseRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// A Bullet object riding on a mover at a fixed offset.
struct Rider {
  btCollisionObject* object = nullptr;
  int mover = 0;
  glm::vec3 offset{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool dynamic = false;
};

}  // namespace

struct FrameFloor::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;

  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<std::unique_ptr<Tag>> tags;
  std::vector<Mover> movers;
  std::vector<Rider> riders;
  std::unique_ptr<engine::NavCrowd> crowd;
  std::vector<engine::NavAgentId> agents;

  double accumulator = 0.0;
  double buildMs = 0.0;
  int frame = 0;
  int bodies = 0, triggers = 0, statics = 0;
  int pairs = 0;
  std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> found;

  glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
  std::uint64_t random = 0x9E3779B97F4A7C15ull;

  /// A point up to 10 m from `around` (inside the mesh bounds), as a fighter on patrol picks one.
  glm::vec3 RandomPoint(const glm::vec3& around) {
    auto unit = [this] {
      random = random * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<float>(random >> 40) * 0x1p-24f;
    };
    const float x = std::clamp(around.x + (unit() * 2.0f - 1.0f) * 10.0f, boundsMin.x, boundsMax.x);
    const float z = std::clamp(around.z + (unit() * 2.0f - 1.0f) * 10.0f, boundsMin.z, boundsMax.z);
    return {x, around.y, z};
  }

  Impl() {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setForceUpdateAllAabbs(false);
    world.setGravity(btVector3(0, -9.81f, 0));
  }

  ~Impl() {
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }

  Tag* NewTag(const engine::GameObject& go, int owner, bool trigger, bool dynamic) {
    const int layer = go.layer();
    tags.push_back(std::make_unique<Tag>(
        Tag{engine::Layers::MaskOf(layer), engine::Layers::CollisionMask(layer), owner, trigger, dynamic}));
    return tags.back().get();
  }

  void Track(btCollisionObject* object, int mover, const engine::Transform& root, const glm::vec3& at,
             const glm::quat& rot, bool dynamic) {
    const glm::quat inv = glm::inverse(root.rotation());
    riders.push_back({object, mover, inv * (at - root.position()), glm::normalize(inv * rot), dynamic});
  }

  void StepPhysics(float step) {
    for (Rider& r : riders) {
      const Mover& m = movers[static_cast<std::size_t>(r.mover)];
      const glm::quat spin = glm::angleAxis(glm::radians(m.yaw), glm::vec3(0, 1, 0)) * m.baseRotation;
      const btTransform pose = Bt(m.position + spin * r.offset, spin * r.rotation);
      if (r.dynamic) {
        auto* body = static_cast<btRigidBody*>(r.object);
        if (m.agent.valid()) {
          const glm::vec3 v = crowd->Velocity(m.agent);
          body->setLinearVelocity(btVector3(v.x, body->getLinearVelocity().y(), v.z));
        }
      } else {
        r.object->setWorldTransform(pose);
        r.object->setInterpolationWorldTransform(pose);
      }
    }
    world.stepSimulation(step, 0, step);
    // The least a trigger pass does: every touching pair with a trigger in it, sorted, once.
    found.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const auto* a = static_cast<const Tag*>(m->getBody0()->getUserPointer());
      const auto* b = static_cast<const Tag*>(m->getBody1()->getUserPointer());
      if (!a->trigger && !b->trigger) continue;
      for (int p = 0; p < m->getNumContacts(); ++p) {
        if (m->getContactPoint(p).getDistance() > 0.0f) continue;
        found.emplace_back(std::min(m->getBody0(), m->getBody1()), std::max(m->getBody0(), m->getBody1()));
        break;
      }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    pairs = static_cast<int>(found.size());
  }
};

FrameFloor::FrameFloor(engine::Scene& scene) : _impl(std::make_unique<Impl>()) {
  Impl& w = *_impl;
  const auto started = Clock::now();

  // Movers: every root object that carries a body or an agent.
  std::map<const engine::Transform*, int> moverOf;
  auto moverFor = [&](engine::Transform& root) {
    auto it = moverOf.find(&root);
    if (it != moverOf.end()) return it->second;
    Mover m;
    m.position = root.position();
    m.baseRotation = root.rotation();
    if (auto* c = root.gameObject().GetComponent<game::Character>()) m.spinDegreesPerSecond = c->startRotationSpeed;
    w.movers.push_back(m);
    const int index = static_cast<int>(w.movers.size()) - 1;
    moverOf.emplace(&root, index);
    return index;
  };

  // Bodies: one Bullet body per Rigidbody holding its solid colliders; triggers ride alone.
  std::map<const engine::Rigidbody*, std::vector<engine::Collider*>> solidsOf;
  std::vector<engine::Collider*> loose;
  for (engine::Collider* c : scene.FindObjectsOfType<engine::Collider>()) {
    engine::Rigidbody* body = c->attachedRigidbody();
    if (body && !c->isTrigger()) {
      solidsOf[body].push_back(c);
    } else {
      loose.push_back(c);
    }
  }
  std::map<const engine::Rigidbody*, int> ownerIndex;
  auto ownerOf = [&ownerIndex](const engine::Rigidbody* body) {
    return ownerIndex.emplace(body, static_cast<int>(ownerIndex.size())).first->second;
  };
  for (auto& [body, solids] : solidsOf) {
    const int owner = ownerOf(body);
    const engine::Transform& bt = body->transform();
    std::unique_ptr<btCollisionShape> shape;
    if (solids.size() == 1 && solids[0]->center() == glm::vec3(0.0f) && &solids[0]->transform() == &bt) {
      shape = ShapeOf(*solids[0]);
    } else {
      auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(solids.size()));
      const glm::quat inv = glm::inverse(bt.rotation());
      for (engine::Collider* c : solids) {
        w.shapes.push_back(ShapeOf(*c));
        const glm::vec3 centre = c->transform().TransformPoint(c->center());
        compound->addChildShape(Bt(inv * (centre - bt.position()), glm::normalize(inv * c->transform().rotation())),
                                w.shapes.back().get());
      }
      shape = std::move(compound);
    }
    const bool dynamic = !body->isKinematic();
    btVector3 inertia(0, 0, 0);
    if (dynamic) shape->calculateLocalInertia(1.0f, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(dynamic ? 1.0f : 0.0f, nullptr, shape.get(), inertia);
    info.m_startWorldTransform = Bt(bt.position(), bt.rotation());
    auto rb = std::make_unique<btRigidBody>(info);
    if (!dynamic) rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->setAngularFactor(btVector3(0, 0, 0));
    rb->setActivationState(DISABLE_DEACTIVATION);
    engine::LayerMask bits = 0, meets = 0;
    for (engine::Collider* c : solids) {
      bits |= engine::Layers::MaskOf(c->gameObject().layer());
      meets |= engine::Layers::CollisionMask(c->gameObject().layer());
    }
    w.tags.push_back(std::make_unique<Tag>(Tag{bits, meets, owner, false, dynamic}));
    rb->setUserPointer(w.tags.back().get());
    w.world.addRigidBody(rb.get());
    engine::Transform& root = const_cast<engine::Transform&>(bt).root();
    w.Track(rb.get(), moverFor(root), root, bt.position(), bt.rotation(), dynamic);
    w.shapes.push_back(std::move(shape));
    w.objects.push_back(std::move(rb));
    ++w.bodies;
  }
  for (engine::Collider* c : loose) {
    engine::Rigidbody* body = c->attachedRigidbody();
    w.shapes.push_back(ShapeOf(*c));
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(w.shapes.back().get());
    const glm::vec3 centre = c->transform().TransformPoint(c->center());
    const glm::quat rot = c->transform().rotation();
    obj->setWorldTransform(Bt(centre, rot));
    int flags = body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    obj->forceActivationState(body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    obj->setUserPointer(w.NewTag(c->gameObject(), body ? ownerOf(body) : -1, c->isTrigger(), false));
    w.world.addCollisionObject(obj.get());
    if (body) {
      engine::Transform& root = c->transform().root();
      w.Track(obj.get(), moverFor(root), root, centre, rot, false);
    }
    (c->isTrigger() ? w.triggers : w.statics) += 1;
    w.objects.push_back(std::move(obj));
  }

  // Agents: a crowd of the same agents on the scene's own mesh.
  if (auto* nav = scene.FindSystem<engine::NavigationSystem>(); nav && nav->mesh().IsBaked()) {
    std::vector<engine::NavMeshAgent*> agents = scene.FindObjectsOfType<engine::NavMeshAgent>();
    engine::NavCrowdSettings settings;
    settings.maxAgents = std::max(256, static_cast<int>(agents.size()));
    w.crowd = std::make_unique<engine::NavCrowd>(nav->mesh(), settings);
    w.boundsMin = nav->mesh().boundsMin();
    w.boundsMax = nav->mesh().boundsMax();
    for (engine::NavMeshAgent* a : agents) {
      engine::NavAgentParams p;
      p.radius = a->radius;
      p.height = a->height;
      p.speed = a->speed;
      p.acceleration = a->acceleration;
      p.stoppingDistance = a->stoppingDistance;
      const engine::NavAgentId id = w.crowd->AddAgent(a->transform().position(), p);
      if (!id.valid()) continue;
      // Carry on where the game's agent was heading; a stopped one stays put.
      if (a->isStopped()) {
        w.crowd->Stop(id);
      } else if (a->hasPath()) {
        w.crowd->SetDestination(id, a->destination());
      }
      w.agents.push_back(id);
      w.movers[static_cast<std::size_t>(moverFor(a->transform().root()))].agent = id;
    }
  }
  w.buildMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

FrameFloor::~FrameFloor() = default;

void FrameFloor::Frame(float seconds) {
  Impl& w = *_impl;
  constexpr float kStep = 0.02f;
  // After the first two seconds agents roam: each heads for a random point near it, a fresh one
  // every two seconds, spread over the frames so the planning load is even.
  ++w.frame;
  if (w.crowd && w.frame > 120) {
    for (std::size_t i = 0; i < w.agents.size(); ++i) {
      if ((w.frame + static_cast<int>(i) * 7) % 120 == 0)
        w.crowd->SetDestination(w.agents[i], w.RandomPoint(w.crowd->Position(w.agents[i])));
    }
  }
  w.accumulator += seconds;
  while (w.accumulator + 1e-9 >= kStep) {
    w.accumulator -= kStep;
    for (Mover& m : w.movers) m.yaw = std::fmod(m.yaw + m.spinDegreesPerSecond * kStep, 360.0f);
    w.StepPhysics(kStep);
  }
  if (w.crowd) {
    w.crowd->Update(seconds);
    for (Mover& m : w.movers) {
      if (m.agent.valid()) m.position = w.crowd->Position(m.agent);
    }
  }
}

double FrameFloor::buildMilliseconds() const { return _impl->buildMs; }
int FrameFloor::bodyCount() const { return _impl->bodies; }
int FrameFloor::triggerCount() const { return _impl->triggers; }
int FrameFloor::staticCount() const { return _impl->statics; }
int FrameFloor::agentCount() const { return static_cast<int>(_impl->agents.size()); }
int FrameFloor::triggerPairs() const { return _impl->pairs; }

void FloorSampler::Sample(engine::Scene& scene, int warmFrames, int timedFrames) {
  FrameFloor floor(scene);
  for (int i = 0; i < warmFrames; ++i) floor.Frame();
  const auto started = Clock::now();
  for (int i = 0; i < timedFrames; ++i) floor.Frame();
  _micros += std::chrono::duration<double, std::micro>(Clock::now() - started).count();
  _frames += timedFrames;
  ++_samples;
}

}  // namespace bench
