#pragma once

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace game {

/// Base of the scene-wide managers. `Instance()` finds the scene's manager (or creates one on
/// an empty object named after the type), so a component may reach a manager whose own Awake
/// has not run yet. A second manager of the same type destroys its whole object.
template <class T>
class Singleton : public engine::Component {
 public:
  /// The scene's manager of type T; never null while a scene is loaded.
  static T& Instance() {
    if (T* live = _instance.Get()) return *live;
    engine::Scene* scene = engine::ActiveScene();
    if (T* found = scene->template FindObjectOfType<T>()) {
      _instance = engine::Ref<T>(found);
      return *found;
    }
    T& created = scene->CreateGameObject(T::TypeName()).template AddComponent<T>();
    _instance = engine::Ref<T>(&created);
    return created;
  }
  /// True when a live manager is stored (no lookup, no creation).
  static bool HasInstance() { return static_cast<bool>(_instance); }

 protected:
  /// The creation step: returns false when this is a duplicate (its object is being destroyed).
  bool SingletonAwake() {
    T* live = _instance.Get();
    if (live && live != this) {
      scene().Destroy(gameObject());
      return false;
    }
    _instance = engine::Ref<T>(static_cast<T*>(this));
    return true;
  }

 private:
  static inline engine::Ref<T> _instance;
};

}  // namespace game
