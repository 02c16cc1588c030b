#pragma once

#include "engine/core/Component.h"

namespace game {

/// Shows one of a prop's visual variants: on its first frame it activates child `visualIndex`
/// of its object's first child (the piece). It hides nothing.
class SliceableObjectHandler : public engine::Component {
 public:
  int visualIndex = 0;

  void Start() override;
};

}  // namespace game
