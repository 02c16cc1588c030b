#pragma once

#include "engine/core/Component.h"
#include "engine/core/Scene.h"

namespace game {

/// Authoring data for a group of props of one look; nothing reads it while the game runs.
class SliceableGroupSpawner : public engine::Component {
 public:
  int visualId = 0;
  engine::Template sliceablePrefab;
};

}  // namespace game
