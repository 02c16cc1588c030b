/*
 * Wraps Detour's crowd so callers hold stable ids while the slots behind them may change. Public
 * calls turn an id into a slot, edit that slot's Agent record or Detour agent, and use Apply to
 * push changed parameters to Detour. Sync compares the source mesh's bake generation with the
 * crowd's own and rebuilds on a difference; AddAgent, Grow and Update run it first, the other
 * calls work on the crowd as it stands. Update decides braking and steering for the live agents
 * before it steps Detour, so those decisions read the corners and neighbours found by the previous
 * step.
 */
#include "engine/nav/NavCrowd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/SameBits.h"
#include "engine/nav/NavDetour.h"

namespace engine {

using navdetour::Ptr;
using navdetour::ToVec3;

namespace {

// Node pool size of the crowd's own query object, set once in Init.
constexpr int kQueryNodes = 512;
// Detour's crowd keeps at most this many polygons in an agent's corridor.
constexpr int kMaxCorridorPolys = 256;
// Neighbour and wall lookups reach this many agent radii; path shortcuts this many.
constexpr float kCollisionRangeRadii = 12.0f;
constexpr float kPathOptimisationRadii = 30.0f;

// Detour objects come from its own allocator, so they must go back through its free functions; a
// plain delete would not match.
struct CrowdDeleter { void operator()(dtCrowd* p) const { dtFreeCrowd(p); } };
struct QueryDeleter { void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); } };

// Height has a floor of 0.01 rather than zero: a height of 0 or -1 is stored as 0.01. Params later
// returns these corrected values, not the ones the caller passed.
NavAgentParams Sanitized(NavAgentParams p) {
  p.radius = std::max(p.radius, 0.0f);
  p.height = std::max(p.height, 0.01f);
  p.speed = std::max(p.speed, 0.0f);
  p.acceleration = std::max(p.acceleration, 0.0f);
  p.stoppingDistance = std::max(p.stoppingDistance, 0.0f);
  p.separationWeight = std::max(p.separationWeight, 0.0f);
  return p;
}

// Steering that depends on the moment. Avoidance only pays with other agents about: the mesh is
// already eroded by the radius, so walls need no dodging, and Detour's wall avoidance makes a lone
// agent wobble and jitter at its goal. A held agent wants no velocity at all. One nearly at the end
// of its path settles there instead of dodging or being spread out by separation.
unsigned char SteeringFlags(const NavAgentParams& params, bool holding, const dtCrowdAgent& ag) {
  // The ncorners test must come first, since it guards the index of the last corner. With a radius
  // of 0.5 an agent settles once that corner ends the path and lies less than 1 m away on the
  // ground plane.
  const bool settling = ag.ncorners > 0 && (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END) != 0 &&
                        dtVdist2D(ag.npos, &ag.cornerVerts[(ag.ncorners - 1) * 3]) < params.radius * 2.0f;
  // Zero drops avoidance and separation alike, leaving just the three path flags that ToDetour
  // sets itself.
  if (holding || settling) return 0;
  unsigned char flags = 0;
  if (params.obstacleAvoidance && ag.nneis > 0) flags |= DT_CROWD_OBSTACLE_AVOIDANCE;
  if (params.separationWeight > 0.0f) flags |= DT_CROWD_SEPARATION;
  return flags;
}

// Covers the states between a request and its result. A failed plan is not pending, and neither is
// an agent without a target.
bool IsPending(const dtCrowdAgent& ag) {
  return ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
         ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

}  // namespace

struct NavCrowd::Impl {
  struct Agent {
    // Loops over slots rely on this to skip free ones, so a removed agent's record must be reset
    // as well as its Detour slot.
    NavAgentId id;  // invalid while the slot is free
    NavAgentParams params;
    bool hasDestination = false;
    // Polygon refs belong to one mesh, so Rebuild looks this up again. Warp uses it to request the
    // same goal without a new search.
    dtPolyRef destinationRef = 0;
    glm::vec3 destination{0.0f};
    bool stopped = false;
    bool braking = false;          // within the stopping distance
    unsigned char steering = 0;    // SteeringFlags for this frame
    // The last point SetDestination was given and the mesh point it found: game code asks for
    // the same point again and again, and the same question on the same mesh has the same answer.
    bool asked = false;
    // Set together with `answer` and meaningful only while `asked` is true.
    glm::vec3 askedFor{0.0f};
    navdetour::SurfacePoint answer;
  };

  const NavMesh* source = nullptr;
  NavCrowdSettings settings;
  // Declared before the crowd and the query so that it is destroyed after them; both hold raw
  // pointers into it.
  std::shared_ptr<dtNavMesh> mesh;  // what the crowd and query point at; kept alive across re-bakes
  std::uint64_t generation = 0;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  // Both filters keep their defaults. A change to one must be made to the other, or searches here
  // could pick polygons the crowd will not cross.
  dtQueryFilter filter;  // same as the crowd's filter 0
  // Holds settings.maxAgents entries, and an index here is the same index in Detour.
  std::vector<Agent> agents;  // by crowd slot
  std::unordered_map<std::uint32_t, int> slotOf;
  // Starts at 1 because 0 is the invalid id. Rebuilds do not reset it, so an old id cannot come to
  // name a newer agent.
  std::uint32_t nextId = 1;
  int count = 0;

  // Also returns -1 while there is no crowd, so callers that check the result need no separate
  // crowd test.
  [[nodiscard]] int Slot(NavAgentId id) const {
    if (!crowd || !id.valid()) return -1;
    const auto it = slotOf.find(id.value);
    return it == slotOf.end() ? -1 : it->second;
  }

  // Precondition: the slot came from Slot, from a successful insert or from a live entry of
  // `agents`; the pointer is not checked.
  [[nodiscard]] dtCrowdAgent& DtAgent(int slot) const { return *crowd->getEditableAgent(slot); }

  // Builds the whole Detour parameter set from the record, so anything set directly on Detour's
  // copy is lost at the next Apply.
  [[nodiscard]] dtCrowdAgentParams ToDetour(const Agent& a) const {
    const NavAgentParams& p = a.params;
    const bool holding = a.stopped || a.braking;
    dtCrowdAgentParams d{};
    d.radius = p.radius;
    d.height = p.height;
    d.maxAcceleration = p.acceleration;
    // Holding works by capping the top speed at zero: Detour then slows the agent within its
    // acceleration, and the path stays in place.
    d.maxSpeed = holding ? 0.0f : p.speed;
    // The floors keep tiny agents aware of their surroundings. A radius of 0.5 gives 6 m here and
    // 15 m for shortcuts; a radius of 0 gives 0.5 m and 1 m.
    d.collisionQueryRange = std::max(p.radius * kCollisionRangeRadii, 0.5f);
    d.pathOptimizationRange = std::max(p.radius * kPathOptimisationRadii, 1.0f);
    d.separationWeight = p.separationWeight;
    d.updateFlags = static_cast<unsigned char>(DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS |
                                               DT_CROWD_OPTIMIZE_TOPO | a.steering);
    // Must name the avoidance set that Init tunes, which is index 0.
    d.obstacleAvoidanceType = 0;
    d.queryFilterType = 0;
    d.userData = nullptr;
    return d;
  }

  void Apply(int slot) {
    const dtCrowdAgentParams d = ToDetour(agents[static_cast<std::size_t>(slot)]);
    crowd->updateAgentParameters(slot, &d);
  }

  [[nodiscard]] std::optional<navdetour::SurfacePoint> Nearest(glm::vec3 p) const {
    return navdetour::FindNearest(*query, filter, p, settings.snapDistance);
  }

  // Puts the agent at rest exactly on `at`: on adds (the crowd's own box search may pick another
  // spot) and warps.
  static void Place(dtCrowdAgent& ag, const navdetour::SurfacePoint& at) {
    // Leaves a corridor of one polygon, so any earlier path is gone. The target state is not
    // touched here: Warp has to request or reset the target afterwards.
    ag.corridor.reset(at.ref, Ptr(at.point));
    ag.boundary.reset();
    ag.partial = false;
    ag.topologyOptTime = 0.0f;
    ag.targetReplanTime = 0.0f;
    // Old neighbours and corners describe the previous spot; if they stayed, SteeringFlags could
    // take the agent for one settling at its goal.
    ag.nneis = 0;
    ag.ncorners = 0;
    ag.desiredSpeed = 0.0f;
    dtVset(ag.dvel, 0.0f, 0.0f, 0.0f);
    dtVset(ag.nvel, 0.0f, 0.0f, 0.0f);
    dtVset(ag.vel, 0.0f, 0.0f, 0.0f);
    dtVcopy(ag.npos, Ptr(at.point));
    ag.state = DT_CROWDAGENT_STATE_WALKING;
  }

  // Adds `agent` to the crowd on `at`; returns its slot, or -1 when the crowd is full. Without `at`
  // it joins off the mesh at `position` (a re-bake left nothing near it) until a Warp.
  int Insert(const Agent& agent, glm::vec3 position, const std::optional<navdetour::SurfacePoint>& at) {
    const dtCrowdAgentParams d = ToDetour(agent);
    const int slot = crowd->addAgent(Ptr(position), &d);
    if (slot < 0) return -1;
    dtCrowdAgent& ag = DtAgent(slot);
    if (at) {
      Place(ag, *at);
    } else {
      // A corridor without a polygon and the invalid state make Detour's update pass the agent
      // over, and SetDestination and Move refuse it. Warp makes it walk again through Place.
      ag.corridor.reset(0, Ptr(position));
      dtVcopy(ag.npos, Ptr(position));
      ag.state = DT_CROWDAGENT_STATE_INVALID;
    }
    // The record, the id map and the count change together, and only after Detour has accepted the
    // agent.
    agents[static_cast<std::size_t>(slot)] = agent;
    slotOf[agent.id.value] = slot;
    ++count;
    return slot;
  }

  // Builds everything in locals and moves it into the members at the end, so a failure leaves the
  // current crowd, query and mesh working.
  bool Init(std::shared_ptr<dtNavMesh> newMesh) {
    std::unique_ptr<dtCrowd, CrowdDeleter> newCrowd(dtAllocCrowd());
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> newQuery(dtAllocNavMeshQuery());
    if (!newCrowd || !newQuery || !newCrowd->init(settings.maxAgents, settings.maxAgentRadius, newMesh.get()) ||
        dtStatusFailed(newQuery->init(newMesh.get(), kQueryNodes))) {
      Log::Error("NavCrowd: could not set up Detour's crowd");
      return false;
    }
    // Copies the existing set and changes four fields, so the remaining weights keep Detour's
    // values.
    dtObstacleAvoidanceParams avoidance = *newCrowd->getObstacleAvoidanceParams(0);
    // Three refinement levels instead of Detour's five: about a third cheaper, no visible difference.
    avoidance.velBias = 0.5f;
    avoidance.adaptiveDivs = 7;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 3;
    newCrowd->setObstacleAvoidanceParams(0, &avoidance);
    // The order matters: the old crowd and query are freed by these moves before the last line can
    // release the mesh they point into.
    crowd = std::move(newCrowd);
    query = std::move(newQuery);
    mesh = std::move(newMesh);
    return true;
  }

  // Follows the source mesh after a (re-)bake: rebuilds the crowd on it and puts every agent back
  // at the nearest point, keeping ids, parameters, velocity and destinations where they still fit.
  void Sync() {
    // An unbaked source leaves the current crowd running. As the stored generation starts at 0, a
    // first bake is noticed only if its generation is not 0.
    if (!source->IsBaked() || source->generation() == generation) return;
    // Recorded before the attempt, so a failed rebuild is not repeated every frame but waits for
    // the next bake.
    generation = source->generation();
    if (!Rebuild(source->detourMesh(), true)) {
      // Without a crowd, Slot answers -1 for any id, so the agents are gone for callers and
      // AddAgent fails until a later bake succeeds.
      crowd.reset();
      agents.assign(static_cast<std::size_t>(std::max(settings.maxAgents, 0)), Agent{});
      slotOf.clear();
      count = 0;
    }
  }

  // A new Detour crowd on `newMesh` with room for settings.maxAgents, holding every agent the old
  // one held, in slot order. False, everything as it was, when Detour cannot make it.
  bool Rebuild(std::shared_ptr<dtNavMesh> newMesh, bool meshChanged) {
    struct Saved {
      Agent agent;
      glm::vec3 position;
      glm::vec3 velocity;
    };
    // Copies are taken first because Init frees the old crowd, and positions and velocities live
    // only there.
    std::vector<Saved> saved;
    if (crowd) {
      for (std::size_t slot = 0; slot < agents.size(); ++slot) {
        if (!agents[slot].id.valid()) continue;
        const dtCrowdAgent& ag = DtAgent(static_cast<int>(slot));
        saved.push_back({agents[slot], ToVec3(ag.npos), ToVec3(ag.vel)});
      }
    }
    if (!Init(std::move(newMesh))) return false;
    agents.assign(static_cast<std::size_t>(std::max(settings.maxAgents, 0)), Agent{});
    slotOf.clear();
    count = 0;
    for (Saved& s : saved) {
      // Searches the new mesh, since Init has already swapped the query.
      const auto at = Nearest(s.position);
      Agent& a = s.agent;
      a.braking = false;
      // A cached answer holds a polygon ref of the old mesh. Grow keeps the mesh, so there the
      // answer stays good.
      if (meshChanged) a.asked = false;
      const int slot = Insert(a, s.position, at);
      if (slot < 0) {
        Log::Warning(fmt::format("NavCrowd: agent {} found no room in the rebuilt crowd of {} and left it", a.id.value,
                              settings.maxAgents));
        continue;
      }
      Agent& placed = agents[static_cast<std::size_t>(slot)];
      // Has to follow Insert, where Place sets the velocity to zero. An agent left off the mesh
      // stays at rest.
      if (at) dtVcopy(DtAgent(slot).vel, Ptr(s.velocity));
      // Searches from the stored mesh point, not from the point the caller first asked for. An
      // agent off the mesh, or one whose goal has no mesh within snapDistance, loses its
      // destination.
      const auto goal = placed.hasDestination && at ? Nearest(placed.destination) : std::nullopt;
      placed.hasDestination = goal.has_value();
      if (goal) {
        placed.destinationRef = goal->ref;
        placed.destination = goal->point;
        crowd->requestMoveTarget(slot, goal->ref, Ptr(goal->point));
      }
      Apply(slot);
    }
    return true;
  }

  // Path length from the agent along its corridor to the corridor's end.
  [[nodiscard]] float CorridorLength(const dtCrowdAgent& ag) const {
    // Room for one corner per corridor polygon plus the start and the end.
    constexpr int kMaxCorners = kMaxCorridorPolys + 2;
    std::array<float, kMaxCorners * 3> corners{};
    std::array<unsigned char, kMaxCorners> flags{};
    std::array<dtPolyRef, kMaxCorners> polys{};
    int cornerCount = 0;
    const dtPathCorridor& corridor = ag.corridor;
    if (dtStatusFailed(query->findStraightPath(corridor.getPos(), corridor.getTarget(), corridor.getPath(),
                                               corridor.getPathCount(), corners.data(), flags.data(), polys.data(),
                                               &cornerCount, kMaxCorners)))
      return std::numeric_limits<float>::infinity();
    // Measures to the corridor's end, which for an unreachable goal lies short of the destination;
    // stopping distance therefore also works on partial paths.
    return navdetour::PolylineLength(ToVec3(corridor.getPos()), corners.data(), cornerCount);
  }

  [[nodiscard]] float Remaining(int slot) const {
    const Agent& a = agents[static_cast<std::size_t>(slot)];
    if (!a.hasDestination) return 0.0f;
    const dtCrowdAgent& ag = DtAgent(slot);
    // Infinity while planning keeps Update from braking an agent on the length of a path that does
    // not lead to its new goal.
    if (ag.targetState != DT_CROWDAGENT_TARGET_VALID) return std::numeric_limits<float>::infinity();
    return CorridorLength(ag);
  }
};

// Settings are raised to usable minimums before Sync, which builds the crowd at once if the mesh
// is already baked.
NavCrowd::NavCrowd(const NavMesh& mesh, const NavCrowdSettings& settings) : _impl(std::make_unique<Impl>()) {
  _impl->source = &mesh;
  _impl->settings = settings;
  _impl->settings.maxAgents = std::max(settings.maxAgents, 1);
  _impl->settings.maxAgentRadius = std::max(settings.maxAgentRadius, 0.01f);
  _impl->settings.snapDistance = std::max(settings.snapDistance, 0.0f);
  _impl->Sync();
}

// Defined here, as are the moves, because unique_ptr needs the complete Impl to destroy it.
NavCrowd::~NavCrowd() = default;
NavCrowd::NavCrowd(NavCrowd&&) noexcept = default;
NavCrowd& NavCrowd::operator=(NavCrowd&&) noexcept = default;

NavCrowd::AgentId NavCrowd::AddAgent(glm::vec3 position, const AgentParams& params) {
  Impl& impl = *_impl;
  impl.Sync();
  // Tests capacity before the costlier mesh search.
  if (!impl.crowd || impl.count >= impl.settings.maxAgents) return {};
  const auto at = impl.Nearest(position);
  if (!at) return {};
  Impl::Agent agent;
  agent.id = AgentId{impl.nextId};
  agent.params = Sanitized(params);
  if (impl.Insert(agent, at->point, at) < 0) return {};
  // Advances only after success, so failed adds use up no ids.
  ++impl.nextId;
  return agent.id;
}

bool NavCrowd::RemoveAgent(AgentId id) {
  const int slot = _impl->Slot(id);
  if (slot < 0) return false;
  _impl->crowd->removeAgent(slot);
  _impl->agents[static_cast<std::size_t>(slot)] = {};
  _impl->slotOf.erase(id.value);
  --_impl->count;
  return true;
}

bool NavCrowd::Contains(AgentId id) const { return _impl->Slot(id) >= 0; }
int NavCrowd::agentCount() const { return _impl->count; }
int NavCrowd::capacity() const { return _impl->settings.maxAgents; }

bool NavCrowd::Grow(int maxAgents) {
  Impl& impl = *_impl;
  impl.Sync();
  if (!impl.crowd || maxAgents <= impl.settings.maxAgents) return false;
  const int before = impl.settings.maxAgents;
  // Must be set before Rebuild, because Init and the new slot table take their size from it. Each
  // growth replans the paths of the agents it moves, so a few large steps cost less than many
  // small ones.
  impl.settings.maxAgents = maxAgents;
  if (impl.Rebuild(impl.mesh, false)) return true;
  impl.settings.maxAgents = before;  // Detour could not make it: the old crowd stays
  return false;
}

bool NavCrowd::SetDestination(AgentId id, glm::vec3 destination) {
  Impl& impl = *_impl;
  const int slot = impl.Slot(id);
  // Agents off the mesh have no start for a path, so they are refused before any search.
  if (slot < 0 || impl.DtAgent(slot).state != DT_CROWDAGENT_STATE_WALKING) return false;
  Impl::Agent& a = impl.agents[static_cast<std::size_t>(slot)];
  std::optional<navdetour::SurfacePoint> goal;
  if (a.asked && SameBits(a.askedFor, destination)) {
    goal = a.answer;
  } else {
    goal = impl.Nearest(destination);
    // Only hits are remembered; a point with no mesh near it is searched for again on the next
    // call.
    a.asked = goal.has_value();
    if (goal) {
      a.askedFor = destination;
      a.answer = *goal;
    }
  }
  // A remembered answer saves the search but not the planning: a new request goes to Detour even
  // for the same point.
  if (!goal || !impl.crowd->requestMoveTarget(slot, goal->ref, Ptr(goal->point))) return false;
  a.hasDestination = true;
  a.destinationRef = goal->ref;
  a.destination = goal->point;
  // Lifts the zero speed cap left from arriving at the previous goal; the next Update decides
  // afresh.
  a.braking = false;
  impl.Apply(slot);
  return true;
}

bool NavCrowd::Stop(AgentId id) {
  Impl& impl = *_impl;
  const int slot = impl.Slot(id);
  if (slot < 0) return false;
  impl.agents[static_cast<std::size_t>(slot)].stopped = true;
  impl.Apply(slot);
  // The zero speed cap alone would let the agent coast: from 3.5 m/s at 8 m/s² it would need about
  // 0.44 s to stop.
  dtCrowdAgent& ag = impl.DtAgent(slot);
  dtVset(ag.vel, 0.0f, 0.0f, 0.0f);
  dtVset(ag.nvel, 0.0f, 0.0f, 0.0f);
  dtVset(ag.dvel, 0.0f, 0.0f, 0.0f);
  return true;
}

bool NavCrowd::Resume(AgentId id) {
  const int slot = _impl->Slot(id);
  if (slot < 0) return false;
  // Clears only the caller's hold. An agent that is also braking within its stopping distance
  // keeps its zero speed cap.
  _impl->agents[static_cast<std::size_t>(slot)].stopped = false;
  _impl->Apply(slot);
  return true;
}

bool NavCrowd::ResetPath(AgentId id) {
  Impl& impl = *_impl;
  const int slot = impl.Slot(id);
  if (slot < 0) return false;
  impl.crowd->resetMoveTarget(slot);
  Impl::Agent& a = impl.agents[static_cast<std::size_t>(slot)];
  a.hasDestination = false;
  a.destinationRef = 0;
  // Gives the speed cap back unless Stop still holds the agent, which this call does not change.
  a.braking = false;
  impl.Apply(slot);
  return true;
}

bool NavCrowd::SetSpeed(AgentId id, float speed) {
  const int slot = _impl->Slot(id);
  if (slot < 0) return false;
  // Stored even while the agent is held; it takes effect when the hold ends.
  _impl->agents[static_cast<std::size_t>(slot)].params.speed = std::max(speed, 0.0f);
  _impl->Apply(slot);
  return true;
}

bool NavCrowd::SetParams(AgentId id, const AgentParams& params) {
  const int slot = _impl->Slot(id);
  if (slot < 0) return false;
  _impl->agents[static_cast<std::size_t>(slot)].params = Sanitized(params);
  _impl->Apply(slot);
  return true;
}

bool NavCrowd::Move(AgentId id, glm::vec3 offset) {
  Impl& impl = *_impl;
  const int slot = impl.Slot(id);
  if (slot < 0 || !navdetour::IsFinite(offset)) return false;
  dtCrowdAgent& ag = impl.DtAgent(slot);
  if (ag.state != DT_CROWDAGENT_STATE_WALKING) return false;
  const glm::vec3 target = ToVec3(ag.npos) + offset;
  // The corridor slides its start along the surface and keeps the rest of the path.
  if (!ag.corridor.movePosition(Ptr(target), impl.query.get(), &impl.filter)) return false;
  // The corridor may have clamped the move, so its position is copied back; otherwise the agent
  // and its path would start from different points.
  dtVcopy(ag.npos, ag.corridor.getPos());
  return true;
}

bool NavCrowd::Warp(AgentId id, glm::vec3 position) {
  Impl& impl = *_impl;
  const int slot = impl.Slot(id);
  if (slot < 0) return false;
  const auto at = impl.Nearest(position);
  if (!at) return false;
  dtCrowdAgent& ag = impl.DtAgent(slot);
  Impl::Place(ag, *at);
  const Impl::Agent& a = impl.agents[static_cast<std::size_t>(slot)];
  // Place cut the corridor down to the new spot, so a kept destination has to be requested again
  // from there.
  if (a.hasDestination) {
    impl.crowd->requestMoveTarget(slot, a.destinationRef, Ptr(a.destination));
  } else {
    impl.crowd->resetMoveTarget(slot);
  }
  return true;
}

glm::vec3 NavCrowd::Position(AgentId id) const {
  const int slot = _impl->Slot(id);
  return slot < 0 ? glm::vec3(0.0f) : ToVec3(_impl->DtAgent(slot).npos);
}

glm::vec3 NavCrowd::Velocity(AgentId id) const {
  const int slot = _impl->Slot(id);
  return slot < 0 ? glm::vec3(0.0f) : ToVec3(_impl->DtAgent(slot).vel);
}

glm::vec3 NavCrowd::Destination(AgentId id) const {
  const int slot = _impl->Slot(id);
  if (slot < 0) return glm::vec3(0.0f);
  const Impl::Agent& a = _impl->agents[static_cast<std::size_t>(slot)];
  return a.hasDestination ? a.destination : ToVec3(_impl->DtAgent(slot).npos);
}

bool NavCrowd::HasPath(AgentId id) const {
  const int slot = _impl->Slot(id);
  if (slot < 0 || !_impl->agents[static_cast<std::size_t>(slot)].hasDestination) return false;
  // A failed plan reads as no path although the destination is kept, and a later Warp or rebuild
  // requests it again.
  return _impl->DtAgent(slot).targetState != DT_CROWDAGENT_TARGET_FAILED;
}

bool NavCrowd::PathPending(AgentId id) const {
  const int slot = _impl->Slot(id);
  return slot >= 0 && _impl->agents[static_cast<std::size_t>(slot)].hasDestination && IsPending(_impl->DtAgent(slot));
}

NavPathStatus NavCrowd::PathStatus(AgentId id) const {
  if (!HasPath(id)) return NavPathStatus::Invalid;
  const int slot = _impl->Slot(id);
  const dtCrowdAgent& ag = _impl->DtAgent(slot);
  // HasPath has already ruled out failure, so what lands here is still being planned.
  if (ag.targetState != DT_CROWDAGENT_TARGET_VALID) return NavPathStatus::Partial;
  // A path that was cut short ends on a polygon other than the requested one.
  return ag.corridor.getLastPoly() == ag.targetRef ? NavPathStatus::Complete : NavPathStatus::Partial;
}

float NavCrowd::RemainingDistance(AgentId id) const {
  const int slot = _impl->Slot(id);
  return slot < 0 ? 0.0f : _impl->Remaining(slot);
}

bool NavCrowd::IsStopped(AgentId id) const {
  const int slot = _impl->Slot(id);
  return slot >= 0 && _impl->agents[static_cast<std::size_t>(slot)].stopped;
}

bool NavCrowd::IsOnMesh(AgentId id) const {
  const int slot = _impl->Slot(id);
  if (slot < 0) return false;
  const dtCrowdAgent& ag = _impl->DtAgent(slot);
  // Only the walking state counts, so an agent crossing an off-mesh connection also reads as
  // false.
  return ag.state == DT_CROWDAGENT_STATE_WALKING && _impl->query->isValidPolyRef(ag.corridor.getFirstPoly(), &_impl->filter);
}

NavCrowd::AgentParams NavCrowd::Params(AgentId id) const {
  const int slot = _impl->Slot(id);
  return slot < 0 ? AgentParams{} : _impl->agents[static_cast<std::size_t>(slot)].params;
}

void NavCrowd::Update(float dt) {
  // Written as a negated comparison so that NaN is rejected too; `dt <= 0` would let it through.
  if (!(dt > 0.0f)) return;
  // The excess is dropped, not made up later: a frame of 0.5 s moves the agents by a third of a
  // second.
  dt = std::min(dt, kMaxStep);
  Impl& impl = *_impl;
  impl.Sync();
  if (!impl.crowd) return;
  for (std::size_t slot = 0; slot < impl.agents.size(); ++slot) {
    Impl::Agent& a = impl.agents[slot];
    if (!a.id.valid()) continue;
    const int s = static_cast<int>(slot);
    // The cheap tests come first, so the path is measured only for agents with both a stopping
    // distance and a destination. At a distance of 2, 1.9 m left brakes and 2.1 m does not.
    const bool brake =
        a.params.stoppingDistance > 0.0f && a.hasDestination && impl.Remaining(s) <= a.params.stoppingDistance;
    const unsigned char steering = SteeringFlags(a.params, a.stopped || brake, impl.DtAgent(s));
    // Detour keeps its own copy of the parameters, so they are sent again only when one of these
    // two values changes.
    if (brake != a.braking || steering != a.steering) {
      a.braking = brake;
      a.steering = steering;
      impl.Apply(s);
    }
  }
  impl.crowd->update(dt, nullptr);
}

}  // namespace engine
