#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

/// Root of a widget tree. A screen canvas lays its widgets out over the window scaled from
/// the reference resolution; a world canvas holds bars and numbers placed in the arena.
class Canvas : public Component {
 public:
  enum class RenderMode { ScreenSpace, WorldSpace };
  /// Fit: the reference rectangle is scaled into the window whole and centred, bands left
  /// over. Expand: the reference is the least room the layout needs; scaled the same way, the
  /// canvas then grows along the window's longer side, so widgets anchored to an edge reach it.
  enum class ScaleMode { Fit, Expand };
  /// Tag of a screen widget that the off-screen waypoint arrows are kept clear of.
  static constexpr const char* kKeepClearTag = "HudPanel";
  /// Tag of a world widget (a damage number) drawn moved clear of the other widgets on its
  /// canvas, bars, names and badges, rather than over them.
  static constexpr const char* kRiseClearTag = "RisesClear";
  RenderMode renderMode = RenderMode::ScreenSpace;
  ScaleMode scaleMode = ScaleMode::Fit;
  glm::vec2 referenceResolution{720.0f, 1280.0f};
  int sortingOrder = 0;
};

}  // namespace engine
