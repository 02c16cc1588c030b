/*
 * Replays a recorded stretch of a match into a bare Bullet world and a bare Detour crowd. Each
 * call of Frame takes the next recorded frame, applies its changes, runs its physics steps and
 * then updates the crowd once, so poses tied to an agent use the position left by the previous
 * crowd update. Impl holds the worlds and maps recorded object indices and agent slots to live
 * Bullet objects and crowd ids. Each Bullet object's user pointer leads back to its
 * RecordedObject, which the pair filter and the trigger pass both read. Frames build on each
 * other, so they must be played in order from the first.
 */
#include "FrameFloor.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/nav/NavMesh.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
btTransform Bt(const Pose& p) {
  return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w), Bt(p.position));
}

/// The same pair rules the engine applies, and nothing more.
struct Filter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const auto* a = static_cast<const RecordedObject*>(static_cast<const btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    const auto* b = static_cast<const RecordedObject*>(static_cast<const btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    if ((a->meets & b->bits) == 0) return false;
    // A negative owner means no owner. Owners -1 and -1 are rejected here, 3 and 3 by the next
    // test, while 3 and -1 or 3 and 5 go on.
    if (a->owner < 0 && b->owner < 0) return false;
    if (a->owner == b->owner) return false;
    const bool dynamic = a->kind == RecordedObject::Kind::Dynamic || b->kind == RecordedObject::Kind::Dynamic;
    // Solid pairs need a dynamic body to have any effect; a pair with a trigger passes whatever
    // the kinds.
    if (!a->trigger && !b->trigger) return dynamic;
    return true;
  }
};

}  // namespace

// Member order matters: the world points into the members above it, so it must be destroyed before
// them, and shapes precede objects so that they outlive the objects using them.
struct FrameFloor::Impl {
  const MatchRecording& recording;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;

  // By recorded object: its shapes and Bullet object, made when it first enters.
  std::vector<std::vector<std::unique_ptr<btCollisionShape>>> shapes;
  // Null until the first entry, then kept after a leave so that a later entry reuses it.
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<bool> inWorld;
  // Null when the recording has no baked mesh; agent changes and carried bodies are then skipped.
  std::unique_ptr<engine::NavCrowd> crowd;
  std::vector<engine::NavAgentId> agents;  // by slot

  // Index of the frame to play next, which is also the number already played.
  std::size_t next = 0;
  double buildMs = 0.0;
  int live = 0;
  int pairs = 0;
  std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> found;

  explicit Impl(const MatchRecording& r) : recording(r) {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Bullet then refreshes bounds of active objects alone in each step, which is why Place must
    // update a moved static object itself.
    world.setForceUpdateAllAabbs(false);
    world.setGravity(btVector3(0, -9.81f, 0));
    shapes.resize(r.objects.size());
    objects.resize(r.objects.size());
    inWorld.assign(r.objects.size(), false);
    agents.resize(static_cast<std::size_t>(r.agentSlots));
    if (r.mesh && r.mesh->IsBaked()) {
      engine::NavCrowdSettings settings;
      settings.maxAgents = std::max(1, r.agentSlots);
      crowd = std::make_unique<engine::NavCrowd>(*r.mesh, settings);
    }
  }

  // The world keeps raw pointers and is destroyed after the objects, so whatever is still in it
  // must be taken out first.
  ~Impl() {
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (inWorld[i]) world.removeCollisionObject(objects[i].get());
    }
  }

  static std::unique_ptr<btCollisionShape> MakeShape(const RecordedShape& s) {
    // Bullet wants the full distance between the cap centres, and dims.y is half of it: radius 0.5
    // with dims.y 0.5 gives 1.0, a capsule 2.0 tall overall.
    if (s.capsule) return std::make_unique<btCapsuleShape>(s.dims.x, s.dims.y * 2.0f);
    return std::make_unique<btBoxShape>(Bt(s.dims));
  }

  btCollisionObject& Make(int index) {
    const RecordedObject& r = recording.objects[static_cast<std::size_t>(index)];
    auto& own = shapes[static_cast<std::size_t>(index)];
    btCollisionShape* shape = nullptr;
    // A single shape at the identity pose is used directly, sparing the compound's extra work.
    if (r.shapes.size() == 1 && r.shapes[0].pose == Pose{}) {
      own.push_back(MakeShape(r.shapes[0]));
      shape = own.back().get();
    } else {
      auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(r.shapes.size()));
      for (const RecordedShape& s : r.shapes) {
        // A compound does not own its children, so they are kept alive in the same list.
        own.push_back(MakeShape(s));
        compound->addChildShape(Bt(s.pose), own.back().get());
      }
      shape = compound.get();
      own.push_back(std::move(compound));
    }
    std::unique_ptr<btCollisionObject> object;
    if (r.kind == RecordedObject::Kind::Dynamic || r.kind == RecordedObject::Kind::Kinematic) {
      const bool dynamic = r.kind == RecordedObject::Kind::Dynamic;
      btVector3 inertia(0, 0, 0);
      if (dynamic) shape->calculateLocalInertia(1.0f, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(dynamic ? 1.0f : 0.0f, nullptr, shape, inertia);
      auto body = std::make_unique<btRigidBody>(info);
      if (!dynamic) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      body->setAngularFactor(btVector3(0, 0, 0));
      // Bodies never fall asleep, so a resting one still costs a full step.
      body->setActivationState(DISABLE_DEACTIVATION);
      object = std::move(body);
    } else {
      object = std::make_unique<btCollisionObject>();
      object->setCollisionShape(shape);
      int flags = r.kind == RecordedObject::Kind::Rider ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                         : btCollisionObject::CF_STATIC_OBJECT;
      if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      object->setCollisionFlags(flags);
      // Static objects start asleep, and Bullet skips pairs in which both sides are inactive;
      // riders stay active so that their pairs with static triggers are still tested.
      object->forceActivationState(r.kind == RecordedObject::Kind::Rider ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    }
    // Must be set before the object enters the world, because the pair filter reads it without a
    // null check.
    object->setUserPointer(const_cast<RecordedObject*>(&r));
    objects[static_cast<std::size_t>(index)] = std::move(object);
    return *objects[static_cast<std::size_t>(index)];
  }

  // Setting both transforms together keeps Bullet from deriving a velocity for a kinematic body
  // from the jump.
  void Place(btCollisionObject& o, const btTransform& pose, bool isStatic) {
    o.setWorldTransform(pose);
    o.setInterpolationWorldTransform(pose);
    if (isStatic) world.updateSingleAabb(&o);
  }

  void Enter(const RecordedFrame::Place& p) {
    const auto i = static_cast<std::size_t>(p.object);
    if (inWorld[i]) return;
    btCollisionObject& o = objects[i] ? *objects[i] : Make(p.object);
    o.setWorldTransform(Bt(p.pose));
    o.setInterpolationWorldTransform(Bt(p.pose));
    if (auto* body = btRigidBody::upcast(&o)) {
      // A reused body still carries the velocity it left with.
      body->setLinearVelocity(btVector3(0, 0, 0));
      world.addRigidBody(body);
    } else {
      world.addCollisionObject(&o);
    }
    inWorld[i] = true;
    ++live;
  }

  void Leave(int index) {
    const auto i = static_cast<std::size_t>(index);
    if (!inWorld[i]) return;
    world.removeCollisionObject(objects[i].get());
    inWorld[i] = false;
    --live;
  }

  glm::vec3 AgentPosition(int slot) const { return crowd->Position(agents[static_cast<std::size_t>(slot)]); }

  // Leaves come before entries, so an object or agent slot listed in both is replaced. If slot 2
  // is freed and refilled in one frame, the old id is removed before the new one is stored; the
  // other way round the newcomer would be removed. Targets follow joins because they need the new
  // ids.
  void Apply(const RecordedFrame& f) {
    for (int index : f.leave) Leave(index);
    for (const RecordedFrame::Place& p : f.enter) Enter(p);
    if (crowd) {
      for (int slot : f.agentLeave) {
        crowd->RemoveAgent(agents[static_cast<std::size_t>(slot)]);
        agents[static_cast<std::size_t>(slot)] = {};
      }
      for (const RecordedFrame::AgentJoin& j : f.agentJoin) agents[static_cast<std::size_t>(j.agent)] = crowd->AddAgent(j.position, j.params);
      using Op = RecordedFrame::AgentTarget::Op;
      for (const RecordedFrame::AgentTarget& t : f.targets) {
        const engine::NavAgentId id = agents[static_cast<std::size_t>(t.agent)];
        switch (t.op) {
          case Op::Destination: crowd->SetDestination(id, t.point); break;
          case Op::Reset: crowd->ResetPath(id); break;
          case Op::Stop: crowd->Stop(id); break;
          case Op::Resume: crowd->Resume(id); break;
          case Op::Warp: crowd->Warp(id, t.point); break;
          case Op::Speed: crowd->SetSpeed(id, t.speed); break;
        }
      }
    }
    for (const RecordedFrame::Place& m : f.moves) {
      Pose pose = m.pose;
      // With an agent the recorded position is an offset from it: offset (0, 1, 0) and an agent at
      // (4, 0, 2) give (4, 1, 2).
      if (m.agent >= 0 && crowd) pose.position += AgentPosition(m.agent);
      const bool isStatic = recording.objects[static_cast<std::size_t>(m.object)].kind == RecordedObject::Kind::Static;
      Place(*objects[static_cast<std::size_t>(m.object)], Bt(pose), isStatic);
    }
    for (const RecordedFrame::Place& c : f.carried) {
      auto* body = btRigidBody::upcast(objects[static_cast<std::size_t>(c.object)].get());
      if (!crowd || !body) continue;
      const engine::NavAgentId id = agents[static_cast<std::size_t>(c.agent)];
      Pose pose = c.pose;
      pose.position += crowd->Position(id);
      body->setWorldTransform(Bt(pose));
      body->setLinearVelocity(Bt(crowd->Velocity(id)));
    }
    // Applied last, so a push overrides the velocity a carried body just took from its agent.
    for (const RecordedFrame::Push& p : f.pushes) {
      if (auto* body = btRigidBody::upcast(objects[static_cast<std::size_t>(p.object)].get()))
        body->setLinearVelocity(Bt(p.velocity));
    }
  }

  void Step(float step) {
    // Zero substeps makes Bullet advance once by exactly this step, without its own time
    // accumulator.
    world.stepSimulation(step, 0, step);
    // The least a trigger pass does: every touching pair with a trigger in it, sorted, once.
    found.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const auto* a = static_cast<const RecordedObject*>(m->getBody0()->getUserPointer());
      const auto* b = static_cast<const RecordedObject*>(m->getBody1()->getUserPointer());
      if (!a->trigger && !b->trigger) continue;
      for (int p = 0; p < m->getNumContacts(); ++p) {
        // Bullet also keeps contact points that are slightly apart: a distance of 0.01 is no
        // touch, 0 or -0.02 is.
        if (m->getContactPoint(p).getDistance() > 0.0f) continue;
        // Ordering the two pointers makes (A, B) and (B, A) the same entry; one touching point is
        // enough.
        found.emplace_back(std::min(m->getBody0(), m->getBody1()), std::max(m->getBody0(), m->getBody1()));
        break;
      }
    }
    std::sort(found.begin(), found.end());
    // Objects with compound shapes can share several manifolds, so equal pairs, adjacent after the
    // sort, are merged.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    pairs = static_cast<int>(found.size());
  }
};

FrameFloor::FrameFloor(const MatchRecording& recording) : _impl(std::make_unique<Impl>(recording)) {}

// Defined here because destroying the unique_ptr needs the complete Impl.
FrameFloor::~FrameFloor() = default;

bool FrameFloor::Frame() {
  Impl& w = *_impl;
  if (w.next >= w.recording.frames.size()) return false;
  const RecordedFrame& f = w.recording.frames[w.next];
  const auto started = Clock::now();
  w.Apply(f);
  // Covers the first frame's changes alone, before any physics step or crowd update.
  if (w.next == 0) w.buildMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  for (int i = 0; i < f.steps; ++i) w.Step(f.fixedStep);
  if (w.crowd) w.crowd->Update(f.deltaTime);
  ++w.next;
  return true;
}

int FrameFloor::played() const { return static_cast<int>(_impl->next); }
double FrameFloor::buildMilliseconds() const { return _impl->buildMs; }
int FrameFloor::objectCount() const { return _impl->live; }
int FrameFloor::agentCount() const { return _impl->crowd ? _impl->crowd->agentCount() : 0; }
int FrameFloor::triggerPairs() const { return _impl->pairs; }

}  // namespace bench
