/*
 * Turns a running match into lists of per-frame changes that can be replayed without the game.
 * RecordMatch plays the warm-up frames, takes one baseline Capture, then alternates a frame of
 * play with a Capture. Each Capture reads the agents first, because objects are then expressed by
 * agent slot and this frame's agent position; it gathers the colliders next, compares them with
 * what State remembers, and last works out who left. Recorded objects are only ever appended, so
 * an index stored in an earlier frame stays valid.
 */
#include "MatchRecording.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <iterator>

#include "GameBench.h"
#include "RunningMatch.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/arena/ArenaScaler.h"

namespace bench {
namespace {

// The engine treats a jump of an agent or a free body larger than this as a teleport.
constexpr float kTeleportDistance = 0.75f;

/// The shape a collider has in Bullet at its object's current world scale (the engine's rules).
RecordedShape ShapeOf(const engine::Collider& c) {
  RecordedShape s;
  const glm::vec3 scale = c.transform().lossyScale();
  if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&c)) {
    // Half extents: size 2 at scale 1 gives 1. The absolute value handles mirrored scales, and the
    // lower bound keeps a flattened box from having zero thickness.
    s.dims = glm::max(glm::abs(box->size() * scale) * 0.5f, glm::vec3(1e-4f));
  } else if (const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&c)) {
    // The wider of the two horizontal scales sets the radius, so a capsule under uneven scale
    // stays round.
    const float r = std::max(std::abs(capsule->radius()) * std::max(std::abs(scale.x), std::abs(scale.z)), 1e-4f);
    s.capsule = true;
    // Height 2 and radius 0.5 at scale 1 give a straight half of 0.5. A capsule shorter than its
    // diameter would go negative, so it is clamped to 0 and becomes a sphere.
    s.dims = {r, std::max(std::abs(capsule->height() * scale.y) * 0.5f - r, 0.0f), 0.0f};
  } else {
    // Any other collider type is recorded as a box with the half extents of its bounds.
    s.dims = glm::max(c.bounds().extents(), glm::vec3(1e-4f));
  }
  return s;
}

// As the engine decides whether a shape must be rebuilt: equal to within rounding.
bool Near(float a, float b) { return std::abs(a - b) <= 1e-5f * std::max(1.0f, std::max(std::abs(a), std::abs(b))); }
// Each axis gets its own tolerance: 1e-5 up to magnitude 1, relative above it, so about 0.001 at
// 100.
bool Near(const glm::vec3& a, const glm::vec3& b) { return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z); }

// The dot product is taken absolute because a quaternion and its negative are the same rotation.
// The threshold lets through a turn of roughly 0.16 degrees.
bool SameShape(const RecordedShape& a, const RecordedShape& b) {
  return a.capsule == b.capsule && Near(a.dims, b.dims) && Near(a.pose.position, b.pose.position) &&
         std::abs(glm::dot(a.pose.rotation, b.pose.rotation)) >= 1.0f - 1e-6f;
}

// Shapes are compared in order and by count, so adding or removing a collider on a body makes it a
// different object, as does a switch between kinematic and dynamic.
bool SameObject(const RecordedObject& a, const RecordedObject& b) {
  return a.kind == b.kind && a.trigger == b.trigger && a.bits == b.bits && a.meets == b.meets &&
         a.owner == b.owner &&
         std::equal(a.shapes.begin(), a.shapes.end(), b.shapes.begin(), b.shapes.end(), SameShape);
}

}  // namespace

// What one Capture leaves for the next. Entries are not erased when something disappears, so an
// object that returns unchanged enters again under its old index.
struct MatchRecorder::State {
  struct Known {
    // Index into the recording's objects, -1 until first seen; it moves to a new index when the
    // shape changes.
    int object = -1;
    Pose pose;
    bool present = false;
    bool wasPresent = false;
  };
  struct Agent {
    // Given once and kept for good, even while the agent is out of the crowd.
    int slot = -1;
    bool present = false;
    bool wasPresent = false;
    bool stopped = false;
    bool hasPath = false;
    glm::vec3 destination{0.0f};
    glm::vec3 position{0.0f};
    float speed = 0.0f;
  };
  // By the instance number of the body (solids) or the collider (triggers, statics).
  std::unordered_map<int, Known> objects;
  std::unordered_map<int, Agent> agents;  // by the agent component's instance number
  std::vector<glm::vec3> agentPosition;   // by slot, this frame
  std::vector<int> live, liveBefore;      // objects in the world this frame and the last, sorted
  std::int64_t steps = 0;
  bool first = true;
};

// Without a navigation system the mesh pointer stays null, and without physics the recorded step
// counts stay 0.
MatchRecorder::MatchRecorder(engine::Scene& scene) : _scene(scene), _state(std::make_unique<State>()) {
  if (auto* nav = scene.FindSystem<engine::NavigationSystem>()) _recording.mesh = &nav->mesh();
  if (auto* physics = scene.FindSystem<engine::PhysicsWorld>()) _state->steps = physics->stepCount();
}

// Defined here because the unique_ptr needs the complete State to delete it.
MatchRecorder::~MatchRecorder() = default;

void MatchRecorder::Capture() {
  State& st = *_state;
  RecordedFrame f;
  const engine::Time& time = _scene.time();
  f.deltaTime = time.deltaTime();
  f.fixedStep = time.fixedDeltaTime();
  if (auto* physics = _scene.FindSystem<engine::PhysicsWorld>()) {
    // The counter runs on for the whole scene, so a frame's share is the difference: 100 then 103
    // gives 3. The baseline frame has no predecessor and gets 0.
    f.steps = st.first ? 0 : static_cast<int>(physics->stepCount() - st.steps);
    st.steps = physics->stepCount();
  }

  // Agents: who is in the crowd, and what each was asked to do since the last frame.
  for (auto& [key, a] : st.agents) a.present = false;
  std::unordered_map<const engine::GameObject*, int> agentOn;  // object -> slot
  for (engine::NavMeshAgent* agent : _scene.FindObjectsOfType<engine::NavMeshAgent>()) {
    // A disabled agent, or one off the mesh, counts as absent and is reported as leaving below.
    if (!agent->isActiveAndEnabled() || !agent->isOnNavMesh()) continue;
    State::Agent& a = st.agents[agent->GetInstanceID()];
    // Also true for an agent that comes back; wasPresent still describes the last Capture, since
    // it is updated only at the end.
    const bool joined = a.slot < 0 || !a.wasPresent;
    const glm::vec3 position = agent->position();
    if (a.slot < 0) {
      a.slot = _recording.agentSlots++;
      st.agentPosition.resize(static_cast<std::size_t>(_recording.agentSlots));
    }
    a.present = true;
    agentOn[&agent->gameObject()] = a.slot;
    if (joined) {
      engine::NavAgentParams p;
      p.radius = agent->radius;
      p.height = agent->height;
      p.speed = agent->speed;
      p.acceleration = agent->acceleration;
      p.stoppingDistance = agent->stoppingDistance;
      f.agentJoin.push_back({a.slot, position, p});
      // The joining parameters hold the speed but neither stop state nor destination. Clearing
      // these two makes the comparisons below send both if they apply.
      a.stopped = false;
      a.hasPath = false;
      a.speed = agent->speed;
    } else if (glm::distance(position, a.position) > kTeleportDistance) {
      f.targets.push_back({a.slot, RecordedFrame::AgentTarget::Op::Warp, position, 0.0f});
    }
    if (agent->speed != a.speed) {
      a.speed = agent->speed;
      f.targets.push_back({a.slot, RecordedFrame::AgentTarget::Op::Speed, {}, a.speed});
    }
    const bool hasPath = agent->hasPath();
    if (hasPath) {
      const glm::vec3 destination = agent->destination();
      // Sent again when a path reappears after a reset, even if the destination is the same point.
      if (!a.hasPath || destination != a.destination)
        f.targets.push_back({a.slot, RecordedFrame::AgentTarget::Op::Destination, destination, 0.0f});
      a.destination = destination;
    } else if (a.hasPath) {
      f.targets.push_back({a.slot, RecordedFrame::AgentTarget::Op::Reset, {}, 0.0f});
    }
    a.hasPath = hasPath;
    // Comes last, so one agent's orders run warp, speed, destination or reset, then stop or
    // resume.
    if (agent->isStopped() != a.stopped) {
      a.stopped = agent->isStopped();
      f.targets.push_back({a.slot, a.stopped ? RecordedFrame::AgentTarget::Op::Stop : RecordedFrame::AgentTarget::Op::Resume,
                           {}, 0.0f});
    }
    a.position = position;
    st.agentPosition[static_cast<std::size_t>(a.slot)] = position;
  }

  // Objects: each body with its solid colliders, each trigger and each static collider.
  struct Found {
    RecordedObject object;
    Pose pose;
    const engine::Rigidbody* body = nullptr;
    glm::vec3 velocity{0.0f};
  };
  std::map<int, Found> found;  // ordered, so the recording is the same run after run
  for (engine::Collider* c : _scene.FindObjectsOfType<engine::Collider>()) {
    if (!c->isActiveAndEnabled()) continue;
    engine::Rigidbody* body = c->attachedRigidbody();
    const int layer = c->gameObject().layer();
    if (body && !c->isTrigger()) {
      // All solid colliders of a body share its entry and become one object; the body's own facts
      // are read only at the first of them.
      Found& b = found[body->GetInstanceID()];
      if (!b.body) {
        b.body = body;
        b.object.kind = body->isKinematic() ? RecordedObject::Kind::Kinematic : RecordedObject::Kind::Dynamic;
        b.object.owner = body->GetInstanceID();
        b.pose = {body->transform().position(), body->transform().rotation()};
        b.velocity = body->velocity();
      }
      RecordedShape shape = ShapeOf(*c);
      const engine::Transform& bt = body->transform();
      // A centred collider on the body itself keeps the identity pose. Others are brought into the
      // body's frame: with an unrotated body at (1,0,0), a centre at (1,2,0) becomes (0,2,0).
      if (&c->transform() != &bt || c->center() != glm::vec3(0.0f)) {
        const glm::quat inv = glm::inverse(bt.rotation());
        shape.pose = {inv * (c->transform().TransformPoint(c->center()) - bt.position()), glm::normalize(inv * c->transform().rotation())};
      }
      b.object.shapes.push_back(shape);
      // Colliders on different layers merge into one object, which takes the union of their layers
      // and masks.
      b.object.bits |= engine::Layers::MaskOf(layer);
      b.object.meets |= engine::Layers::CollisionMask(layer);
    } else {
      Found& s = found[c->GetInstanceID()];
      s.object.kind = body ? RecordedObject::Kind::Rider : RecordedObject::Kind::Static;
      s.object.trigger = c->isTrigger();
      s.object.owner = body ? body->GetInstanceID() : -1;
      s.object.bits = engine::Layers::MaskOf(layer);
      s.object.meets = engine::Layers::CollisionMask(layer);
      s.object.shapes.push_back(ShapeOf(*c));
      // The collider's centre goes into the object's pose, so the shape's own pose stays identity.
      s.pose = {c->transform().TransformPoint(c->center()), c->transform().rotation()};
      s.body = body;
    }
  }

  // Must run before the loop below marks this frame's objects; whatever stays unmarked has gone.
  for (auto& [key, k] : st.objects) {
    k.wasPresent = k.present;
    k.present = false;
  }
  for (auto& [key, fo] : found) {
    State::Known& k = st.objects[key];
    const bool fresh = k.object < 0 || !SameObject(_recording.objects[static_cast<std::size_t>(k.object)], fo.object);
    if (fresh) {
      // New, or reshaped (a sword grown a level): a new object; the old one leaves below.
      k.object = static_cast<int>(_recording.objects.size());
      _recording.objects.push_back(fo.object);
    }
    // The agent that carries it: the one on its body's object.
    int agent = -1;
    if (fo.body) {
      auto it = agentOn.find(&fo.body->gameObject());
      if (it != agentOn.end()) agent = it->second;
    }
    Pose relative = fo.pose;
    // Only the position is made relative, the rotation stays in world terms. Agent at (4,0,2) and
    // body at (4,1,2) give (0,1,0).
    if (agent >= 0) relative.position -= st.agentPosition[static_cast<std::size_t>(agent)];
    const bool entering = fresh || !k.wasPresent;
    const RecordedObject::Kind kind = fo.object.kind;
    if (entering) {
      // Entering objects are placed in the world, even those an agent drives.
      f.enter.push_back({k.object, -1, fo.pose});
    } else if (kind == RecordedObject::Kind::Dynamic) {
      if (agent >= 0) {
        f.carried.push_back({k.object, agent, relative});
      } else {
        // Ordinary motion of a free body is not recorded as a move, only jumps over 0.75; its
        // velocity is recorded every frame.
        if (glm::distance(fo.pose.position, k.pose.position) > kTeleportDistance) f.moves.push_back({k.object, -1, fo.pose});
        f.pushes.push_back({k.object, fo.velocity});
      }
    } else if (!(fo.pose == k.pose)) {
      // Kinematic objects, riders and statics are recorded on any change of world pose, however
      // small.
      f.moves.push_back({k.object, agent, agent >= 0 ? relative : fo.pose});
    }
    k.pose = fo.pose;
    k.present = true;
  }
  // Whatever was there last frame and is not now, or was replaced by a new shape, leaves.
  st.liveBefore.swap(st.live);
  st.live.clear();
  for (const auto& [key, k] : st.objects) {
    if (k.present) st.live.push_back(k.object);
  }
  // The map has no fixed order, and set_difference needs both lists sorted. Last {2,5,7} and now
  // {2,7,9} makes 5 leave.
  std::sort(st.live.begin(), st.live.end());
  std::set_difference(st.liveBefore.begin(), st.liveBefore.end(), st.live.begin(), st.live.end(),
                      std::back_inserter(f.leave));
  for (auto& [key, a] : st.agents) {
    if (a.slot >= 0 && !a.present && a.wasPresent) f.agentLeave.push_back(a.slot);
    a.wasPresent = a.present;
  }
  std::sort(f.agentLeave.begin(), f.agentLeave.end());
  st.first = false;
  _recording.frames.push_back(std::move(f));
}

RecordedMatch RecordMatch(int copies, int warmFrames, int frames, std::uint64_t seed) {
  RecordedMatch out;
  out.match = std::make_unique<RunningMatch>(game::ArenaScaler::Scale(ShippedArena(), copies), seed);
  for (int i = 0; i < warmFrames; ++i) out.match->Frame();
  MatchRecorder recorder(out.match->scene());
  recorder.Capture();  // what stands there when the stretch begins
  // The recording ends up with one entry more than `frames`, because the baseline comes first: 600
  // frames give 601.
  for (int i = 0; i < frames; ++i) {
    out.match->Frame();
    recorder.Capture();
  }
  out.recording = recorder.Take();
  return out;
}

}  // namespace bench
