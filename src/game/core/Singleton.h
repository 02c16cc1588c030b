#pragma once

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneSystem.h"

namespace game {

/// Base of the scene-wide managers. Each scene keeps its own: `In(scene)` finds the scene's
/// manager (or creates one on an empty object named after the type), so a component may reach
/// a manager whose own Awake has not run yet, and two scenes of two engines in one process never
/// see each other's. A second manager of the same type in a scene destroys its whole object.
template <class T>
class Singleton : public engine::Component {
 public:
  /// The manager of type T in `scene`; created there when it has none.
  static T& In(engine::Scene& scene) {
    Slot& slot = scene.GetSystem<Slot>();
    if (T* live = slot.live.Get()) return *live;
    if (T* found = scene.template FindObjectOfType<T>()) {
      slot.live = engine::Ref<T>(found);
      return *found;
    }
    T& created = scene.CreateGameObject(T::TypeName()).template AddComponent<T>();
    slot.live = engine::Ref<T>(&created);
    return created;
  }
  /// True when `scene` holds a live manager of type T that was already looked up or woke.
  static bool HasIn(const engine::Scene& scene) {
    const Slot* slot = scene.FindSystem<Slot>();
    return slot && slot->live;
  }
  /// The manager of the scene the current engine is running, for code outside any scene
  /// (tests, tools); components ask `In(scene())`.
  static T& Instance() { return In(*engine::ActiveScene()); }
  static bool HasInstance() {
    const engine::Scene* scene = engine::ActiveScene();
    return scene && HasIn(*scene);
  }

 protected:
  /// The creation step: returns false when this is a duplicate (its object is being destroyed).
  bool SingletonAwake() {
    Slot& slot = scene().template GetSystem<Slot>();
    T* live = slot.live.Get();
    if (live && live != this) {
      scene().Destroy(gameObject());
      return false;
    }
    slot.live = engine::Ref<T>(static_cast<T*>(this));
    return true;
  }

 private:
  /// Where a scene keeps its manager of type T.
  struct Slot : engine::SceneSystem {
    using engine::SceneSystem::SceneSystem;
    engine::Ref<T> live;
  };
};

}  // namespace game
