#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Slider;
}

namespace game {

/// The loading screen: a bar that fills at an even pace for `loadingTime` seconds, then opens
/// the scene that follows this one in the build.
class Loading : public engine::Component {
 public:
  float loadingTime = 2.0f;  ///< may be a part of a second (a page's bar took the rest)
  engine::Ref<engine::Slider> slider;

  void Start() override;
  [[nodiscard]] float value() const { return _value; }

 private:
  float _value = 0.0f;
};

}  // namespace game
