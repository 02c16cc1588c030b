#include "engine/nav/NavigationSystem.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"

namespace engine {

NavigationSystem::NavigationSystem(Scene& scene) : SceneSystem(scene) {}

NavigationSystem::~NavigationSystem() {
  for (NavMeshAgent* a : _agents) a->_id = {};
  _agents.clear();
}

bool NavigationSystem::Bake(const NavMeshBuildInput& input, const NavBakeSettings& settings) {
  if (!_mesh.Bake(input, settings)) return false;
  if (!_crowd) {
    // Room for every agent known now and as many again (arenas built for load tests hold hundreds).
    NavCrowdSettings room;
    room.maxAgents = std::max(room.maxAgents, static_cast<int>(_agents.size()) * 2);
    _crowd = std::make_unique<NavCrowd>(_mesh, room);
  }
  // The bake time is wall-clock: it stays out of the log so a seed still reproduces the event log
  // byte for byte (benchmarks read bakeMilliseconds()).
  Log::Info(fmt::format("Navigation mesh baked ({} polygons)", _mesh.polygonCount()));
  for (NavMeshAgent* a : _agents) {
    if (!a->_id.valid()) a->Join();
  }
  return true;
}

std::optional<glm::vec3> NavigationSystem::SamplePosition(const glm::vec3& source, float maxDistance) const {
  return _mesh.SamplePosition(source, maxDistance);
}

void NavigationSystem::Register(NavMeshAgent& agent) {
  if (std::find(_agents.begin(), _agents.end(), &agent) == _agents.end()) _agents.push_back(&agent);
}

void NavigationSystem::Unregister(NavMeshAgent& agent) { std::erase(_agents, &agent); }

void NavigationSystem::BeforeUpdate(float deltaTime) {
  if (!_crowd) return;
  for (NavMeshAgent* a : _agents) a->SyncFromTransform();
  _crowd->Update(deltaTime);
  for (NavMeshAgent* a : _agents) a->WriteToTransform();
}

}  // namespace engine
