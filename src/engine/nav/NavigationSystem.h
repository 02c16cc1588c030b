#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/SceneSystem.h"
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"

namespace engine {

class NavMeshAgent;

/// The scene's navigation: the mesh baked at load and the crowd that moves every agent once per
/// frame with the clamped frame time.
class NavigationSystem : public SceneSystem {
 public:
  explicit NavigationSystem(Scene& scene);
  ~NavigationSystem() override;

  /// Bakes the walkable ground; agents enabled before the bake join once it succeeds. The first
  /// bake makes the crowd, with room for 256 agents or twice those enabled by then if more; an
  /// agent that finds it full doubles it (logged), and one that still cannot join is logged.
  bool Bake(const NavMeshBuildInput& input, const NavBakeSettings& settings = {});
  [[nodiscard]] const NavMesh& mesh() const { return _mesh; }
  [[nodiscard]] NavCrowd* crowd() const { return _crowd.get(); }
  /// Nearest mesh point within `maxDistance` of `source`.
  [[nodiscard]] std::optional<glm::vec3> SamplePosition(const glm::vec3& source, float maxDistance) const;

  void BeforeUpdate(float deltaTime) override;

 private:
  friend class NavMeshAgent;
  void Register(NavMeshAgent& agent);
  void Unregister(NavMeshAgent& agent);

  NavMesh _mesh;
  std::unique_ptr<NavCrowd> _crowd;
  std::vector<NavMeshAgent*> _agents;  // in the order they were enabled
};

}  // namespace engine
