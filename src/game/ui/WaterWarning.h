#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class Image;
class Scene;
class Text;
}  // namespace engine

namespace game {

class UIManager;

/// Tells the player the water is deadly before they touch it: as the hero comes within
/// `warnDistance` of any water area, a blue glow creeps in from the screen's edges, stronger
/// the closer the hero is, and a pulsing "Water drowns!" shows. Looks only: it reads the hero's
/// position and the arena's water areas, and never touches gameplay or the scene's random.
class WaterWarning : public engine::Component {
 public:
  static const char* TypeName() { return "WaterWarning"; }

  /// The arena's water, each as (x0, z0, x1, z1) on the ground.
  std::vector<glm::vec4> waterAreas;
  float warnDistance = 4.0f;  ///< Metres from the water at which the warning starts.
  engine::Ref<engine::Image> glow;
  engine::Ref<engine::GameObject> label;
  engine::Ref<engine::Text> labelText;

  /// Metres from `p` (x, z) to the nearest water area: 0 inside one, a huge number without any.
  [[nodiscard]] static float DistanceToWater(glm::vec2 p, const std::vector<glm::vec4>& areas);
  /// 0 at `warnDistance` or farther, rising to 1 at the water's edge.
  [[nodiscard]] static float Closeness(float distance, float warnDistance);

  /// The warning's widgets on the HUD's screen canvas, drawn over the arena and under the HUD's
  /// panels; joins the scene after everything else, so no instance number of the arena moves.
  static WaterWarning& Build(engine::Scene& scene, UIManager& ui, std::vector<glm::vec4> waterAreas);

  void LateUpdate() override;

  /// How strongly the warning shows now, 0 (not at all) to 1 (at the edge).
  [[nodiscard]] float closeness() const { return _closeness; }

 private:
  float _closeness = 0.0f;
};

}  // namespace game
