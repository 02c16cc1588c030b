#pragma once

#include <string>
#include <type_traits>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class Collider;
class GameObject;
class Scene;
class Time;
class Transform;
class Random;

/// Base of every behaviour attached to a game object. The scene calls the hooks in this order:
/// Awake when the object is first active (even if the component is disabled), OnEnable, Start
/// before the first frame update of an enabled component, then every frame FixedUpdate (0..n
/// times, each followed by the physics step and its trigger events), Update, routines, tweens,
/// LateUpdate; OnDisable and OnDestroy at the end.
class Component : public Object {
 public:
  ~Component() override = default;

  [[nodiscard]] GameObject& gameObject() const { return *_gameObject; }
  [[nodiscard]] Transform& transform() const;
  [[nodiscard]] Scene& scene() const;
  [[nodiscard]] Time& time() const;
  [[nodiscard]] Random& random() const;
  [[nodiscard]] const std::string& name() const;
  [[nodiscard]] bool CompareTag(std::string_view tag) const;

  /// Keeps getting Start, Update and LateUpdate while the clock is paused: the menus shown over
  /// a paused game. Every other component, routine, physics step and system waits meanwhile.
  bool updateWhilePaused = false;

  [[nodiscard]] bool enabled() const { return _enabled; }
  /// True once OnDestroy ran: GetComponent no longer finds it.
  [[nodiscard]] bool destroyed() const { return _destroyed; }
  void SetEnabled(bool enabled);
  /// Enabled and on an object active in the hierarchy.
  [[nodiscard]] bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  /// Starts a routine owned by this component; it runs at once up to its first wait.
  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(RoutineHandle handle);
  void StopAllCoroutines();

  // Engine hooks, public so tests and systems can see what a component overrides.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  /// A collider started to overlap a trigger volume on this component's object (or this
  /// object's trigger started to overlap `other`).
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  /// The application went to the background (true) or came back (false).
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  /// The object's layer changed (colliders refresh their collision filter).
  virtual void OnLayerChanged() {}
  /// The object's parent changed.
  virtual void OnTransformParentChanged() {}

 private:
  friend class GameObject;
  friend class Scene;
  /// Which per-frame hooks a component type overrides (the scene calls only those).
  enum Hook : unsigned char { kFixedUpdateHook = 1, kUpdateHook = 2, kLateUpdateHook = 4, kEveryHook = 7 };
  template <class T>
  static constexpr unsigned char HooksOf() {
    unsigned char hooks = 0;
    // A hook that T cannot even name from here counts as overridden.
    if constexpr (requires { &T::FixedUpdate; }) {
      if (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) hooks |= kFixedUpdateHook;
    } else {
      hooks |= kFixedUpdateHook;
    }
    if constexpr (requires { &T::Update; }) {
      if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) hooks |= kUpdateHook;
    } else {
      hooks |= kUpdateHook;
    }
    if constexpr (requires { &T::LateUpdate; }) {
      if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) hooks |= kLateUpdateHook;
    } else {
      hooks |= kLateUpdateHook;
    }
    return hooks;
  }
  GameObject* _gameObject = nullptr;
  unsigned char _hooks = kEveryHook;
  bool _enabled = true;
  bool _awoken = false;
  bool _started = false;
  bool _startQueued = false;
  bool _onEnableCalled = false;  // OnEnable ran without a matching OnDisable yet
  bool _destroyed = false;       // OnDestroy ran
};

}  // namespace engine
