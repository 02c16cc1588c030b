#pragma once

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/nav/NavMesh.h"

namespace engine {

/// How one agent moves. Values below zero count as zero.
struct NavAgentParams {
  float radius = 0.5f;            ///< Metres; agents keep this far from each other.
  float height = 2.0f;            ///< Metres; agents only meet when their heights overlap.
  float speed = 3.5f;             ///< Top speed, metres per second.
  float acceleration = 8.0f;      ///< Metres per second squared, for speeding up, turning and braking.
  float stoppingDistance = 0.0f;  ///< Metres of path left at which the agent brakes and stays put.
  bool obstacleAvoidance = true;  ///< Steers early around other agents instead of only bumping them.
  float separationWeight = 2.0f;  ///< How hard the agent keeps clear of neighbours; 0 turns that off.
};

/// Names one agent of a NavCrowd. Ids are never reused, so a stale one simply stops working.
struct NavAgentId {
  std::uint32_t value = 0;

  /// False for the default (invalid) id that failed adds return.
  [[nodiscard]] bool valid() const { return value != 0; }
  bool operator==(const NavAgentId&) const = default;
};

/// Sizing of a crowd.
struct NavCrowdSettings {
  int maxAgents = 256;          ///< Capacity; AddAgent fails beyond it.
  float maxAgentRadius = 1.0f;  ///< Metres; sizes the neighbour grid (larger agents still work, less efficiently).
  float snapDistance = 5.0f;    ///< Metres AddAgent, Warp and SetDestination search for the nearest mesh point.
};

/// Agents steering over a baked NavMesh (Detour's crowd): paths, local avoidance, separation.
/// Positions are metres in world space, y up. The NavMesh must outlive the crowd; when it is re-baked
/// the crowd moves its agents onto the new mesh at the next Update or AddAgent (until then it keeps
/// using the old one). Deterministic: the same calls in the same order give the same positions.
/// A moved-from crowd may only be destroyed or assigned to.
class NavCrowd {
 public:
  using AgentId = NavAgentId;
  using AgentParams = NavAgentParams;

  /// Longest step one Update simulates, in seconds; longer frames are cut to this.
  static constexpr float kMaxStep = 1.0f / 3.0f;

  /// A crowd on `mesh`; it stays empty (AddAgent fails) until the mesh is baked.
  explicit NavCrowd(const NavMesh& mesh, const NavCrowdSettings& settings = {});
  ~NavCrowd();
  NavCrowd(NavCrowd&&) noexcept;
  NavCrowd& operator=(NavCrowd&&) noexcept;
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  /// Adds an agent at the mesh point nearest `position` (within snapDistance), at rest and without a
  /// destination. Returns an invalid id when there is no mesh point near or the crowd is full.
  AgentId AddAgent(glm::vec3 position, const AgentParams& params = {});
  /// Removes the agent; false for an unknown id.
  bool RemoveAgent(AgentId id);
  /// True while `id` names an agent of this crowd.
  [[nodiscard]] bool Contains(AgentId id) const;
  /// Agents in the crowd.
  [[nodiscard]] int agentCount() const;
  /// Most agents the crowd can hold.
  [[nodiscard]] int capacity() const;
  /// Makes room for `maxAgents` (more than now): every agent moves into a larger Detour crowd
  /// with its id, parameters, position, velocity and destination (its path is planned again).
  /// False, nothing changed, when there is nothing to grow or Detour refuses the size.
  bool Grow(int maxAgents);

  /// Sends the agent to the mesh point nearest `destination` (within snapDistance); the path is
  /// planned during the next Updates. False (old destination kept) when no mesh point is near, the
  /// agent is not on the mesh or the id is unknown. A stopped agent stays stopped.
  bool SetDestination(AgentId id, glm::vec3 destination);
  /// Holds the agent still at once (velocity zero) while keeping its destination and path.
  bool Stop(AgentId id);
  /// Lets a stopped agent carry on along its path.
  bool Resume(AgentId id);
  /// Forgets the destination; the agent brakes to rest at its acceleration.
  bool ResetPath(AgentId id);
  /// Sets the top speed in metres per second (negative counts as 0).
  bool SetSpeed(AgentId id, float speed);
  /// Replaces all the agent's parameters.
  bool SetParams(AgentId id, const AgentParams& params);
  /// Moves the agent by `offset` right away, clamped to the mesh like NavMesh::MoveAlongSurface
  /// (held at edges, sliding along them, following the surface height); velocity, destination and
  /// path are kept. Meant for per-frame offsets. False when the agent is not on the mesh or the id is unknown.
  bool Move(AgentId id, glm::vec3 offset);
  /// Teleports the agent to the mesh point nearest `position` (within snapDistance), at rest; a
  /// destination is kept and re-planned from there. False (agent unchanged) when no mesh point is near.
  bool Warp(AgentId id, glm::vec3 position);

  /// Current position; zero for an unknown id.
  [[nodiscard]] glm::vec3 Position(AgentId id) const;
  /// Current velocity in metres per second; zero for an unknown id.
  [[nodiscard]] glm::vec3 Velocity(AgentId id) const;
  /// The destination on the mesh, or the position when there is none.
  [[nodiscard]] glm::vec3 Destination(AgentId id) const;
  /// True from a successful SetDestination until ResetPath (also after arriving), unless planning failed.
  [[nodiscard]] bool HasPath(AgentId id) const;
  /// True while a new path is still being planned (until the following Updates).
  [[nodiscard]] bool PathPending(AgentId id) const;
  /// Complete when the path ends at the destination, Partial when it ends short (unreachable or still
  /// being planned), Invalid without a path.
  [[nodiscard]] NavPathStatus PathStatus(AgentId id) const;
  /// Metres left along the path to its end; infinity while planning or when planning failed,
  /// 0 without a destination or for an unknown id.
  [[nodiscard]] float RemainingDistance(AgentId id) const;
  /// True while Stop holds the agent.
  [[nodiscard]] bool IsStopped(AgentId id) const;
  /// True when the agent stands on a polygon of the mesh (false e.g. when a re-bake left it nowhere).
  [[nodiscard]] bool IsOnMesh(AgentId id) const;
  /// The agent's parameters; defaults for an unknown id.
  [[nodiscard]] AgentParams Params(AgentId id) const;

  /// Advances every agent by `dt` seconds, cut to kMaxStep; zero, negative or NaN does nothing.
  void Update(float dt);

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine
