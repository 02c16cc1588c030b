#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

/// A horizontally or vertically scrolling strip; its content object holds the items in order.
class ScrollView : public Component {
 public:
  Ref<Transform> content;
  bool horizontal = true;
  float spacing = 16.0f;   ///< Gap between items, reference pixels.
  float scroll = 0.0f;     ///< Offset of the content, reference pixels.
};

}  // namespace engine
