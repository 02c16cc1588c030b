#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneSystem.h"

namespace engine {

class Animator;

/// Advances every animator of the scene once per frame, after Update, routines and tweens and
/// before LateUpdate, with the scaled frame time. Animators run in creation order (instance
/// id), so a run with the same inputs moves every bone the same way. Animators created while
/// the pass runs start moving in the next frame.
class AnimationSystem : public SceneSystem {
 public:
  explicit AnimationSystem(Scene& scene) : SceneSystem(scene) {}

  /// Animators join when they wake and leave when destroyed; joining twice is ignored.
  void Register(Animator& animator);
  void Unregister(Animator& animator);
  /// Live animators the system advances (enabled or not).
  [[nodiscard]] std::size_t animatorCount() const;

  void AfterUpdate(float deltaTime) override;

 private:
  std::vector<Ref<Animator>> _animators;  // sorted by instance id
  std::vector<Animator*> _pass;  // AfterUpdate's copy of the live _animators
};

}  // namespace engine
