#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

/// A line (or a few) of text; the renderer draws `text` with the font size in reference pixels.
class Text : public Component {
 public:
  enum class Align { Left, Center, Right };
  std::string text;
  float fontSize = 32.0f;
  glm::vec4 color{1.0f};
  Align alignment = Align::Center;
  bool outline = true;  ///< Dark outline so white text reads over the arena.
};

}  // namespace engine
