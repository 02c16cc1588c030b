#pragma once

#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/graphics/Mesh.h"
#include "engine/slicing/Plane.h"

namespace engine {

class GameObject;

/// Lets a posed body be cut in two. The renderers below this object are baked into one mesh
/// (in this object's space), cut on the worker thread, and the two closed pieces come back as
/// new objects beside the body, which is hidden. A cut that yields nothing leaves it whole.
class SliceableCharacter : public Component {
 public:
  glm::vec4 capColor{0.85f, 0.2f, 0.25f, 1.0f};  ///< Colour of the cut faces.

  /// Cuts along `plane` (world space). `onDone` runs in a later frame with the pieces
  /// {lower, upper}, or with none when nothing was cut; it never runs if this body is gone.
  void SliceAsync(const Plane& plane, std::function<void(std::vector<GameObject*>)> onDone);
  /// The posed body as one mesh in this object's space (vertex colours times renderer colours).
  [[nodiscard]] Mesh BakePose() const;
};

}  // namespace engine
