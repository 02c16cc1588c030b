#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

/// Root of a widget tree. A screen canvas lays its widgets out over the window scaled from
/// the reference resolution; a world canvas holds bars and numbers placed in the arena.
class Canvas : public Component {
 public:
  enum class RenderMode { ScreenSpace, WorldSpace };
  RenderMode renderMode = RenderMode::ScreenSpace;
  glm::vec2 referenceResolution{720.0f, 1280.0f};
  int sortingOrder = 0;
};

}  // namespace engine
