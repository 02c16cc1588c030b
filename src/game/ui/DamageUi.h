#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Text;
}

namespace game {

/// A floating damage number. The template moves and removes it (FloatingNumber).
class DamageUi : public engine::Component {
 public:
  engine::Ref<engine::Text> damageText;
  /// Shows `damage` as a decimal integer.
  void Init(int damage);
};

/// Rises, fades and removes its object: the motion of a damage number.
class FloatingNumber : public engine::Component {
 public:
  float rise = 1.2f;      ///< World units risen over the lifetime.
  float lifetime = 0.8f;  ///< Seconds of game time before the object removes itself.
  engine::Ref<engine::Text> text;
  void Start() override;
};

}  // namespace game
