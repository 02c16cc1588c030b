#pragma once

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneSystem.h"

namespace engine {

class Engine;
class EventLog;
class Time;
class TweenManager;

/// A template: a builder function that creates a fresh object tree and returns its root.
using Template = std::function<GameObject&(Scene&)>;

/// Everything that lives in one loaded scene: its objects and components, routines, tweens,
/// delayed calls, random generator and systems. Loading another scene destroys all of it.
class Scene {
 public:
  Scene(Engine& engine, std::string name, int buildIndex, std::uint64_t seed);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  [[nodiscard]] Engine& engine() const { return _engine; }
  [[nodiscard]] const std::string& name() const { return _name; }
  [[nodiscard]] int buildIndex() const { return _buildIndex; }
  [[nodiscard]] std::uint64_t seed() const { return _seed; }
  [[nodiscard]] Time& time() const;
  [[nodiscard]] Random& random() { return _random; }
  [[nodiscard]] TweenManager& tweens() { return *_tweens; }
  [[nodiscard]] RoutineScheduler& routines() { return _routines; }
  [[nodiscard]] EventLog& events() const;
  /// True while the scene destroys everything (scene change or shutdown); systems stay quiet then.
  [[nodiscard]] bool tearingDown() const { return _tearingDown; }

  /// Creates an empty active object (as a child of `parent` when given).
  GameObject& CreateGameObject(std::string name, Transform* parent = nullptr);
  /// Copies a template: builds it, places its root, then wakes the new objects.
  GameObject& Instantiate(const Template& tmpl, const glm::vec3& position = glm::vec3(0.0f),
                          const glm::quat& rotation = glm::quat(1, 0, 0, 0), Transform* parent = nullptr);
  /// Marks an object (and its children) or a component for destruction at the end of the frame.
  void Destroy(GameObject& object);
  void Destroy(Component& component);

  /// First active-and-enabled component of type T in creation order (or any, with includeInactive).
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Component* c : ComponentsOfType<T>()) {
      if (c->_destroyed || c->destroyPending()) continue;
      if (!includeInactive && !c->isActiveAndEnabled()) continue;
      return dynamic_cast<T*>(c);
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : ComponentsOfType<T>()) {
      if (c->_destroyed || c->destroyPending()) continue;
      if (!includeInactive && !c->isActiveAndEnabled()) continue;
      out.push_back(dynamic_cast<T*>(c));
    }
    return out;
  }
  /// FindObjectsOfType into `out`, which is cleared and keeps its storage: for a pass that runs
  /// every frame (the renderer's), without a fresh list and a cast check per object each time.
  template <class T>
  void CollectObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
    out.clear();
    for (Component* c : ComponentsOfType<T>()) {
      if (c->_destroyed || c->destroyPending()) continue;
      if (!includeInactive && !c->isActiveAndEnabled()) continue;
      out.push_back(static_cast<T*>(c));  // the list holds only T's
    }
  }
  /// First active object with the tag, in creation order.
  [[nodiscard]] GameObject* FindWithTag(std::string_view tag) const;
  /// First active object with the name, in creation order.
  [[nodiscard]] GameObject* Find(std::string_view name) const;
  [[nodiscard]] const std::vector<std::unique_ptr<GameObject>>& objects() const { return _objects; }

  /// Calls `fn` after `seconds` of real time, in the delayed-call pass after LateUpdate.
  /// With a `link`, the call is dropped if the linked object is gone by then. The wait is on
  /// the game's unscaled clock, which stands still while paused; `whilePaused` calls (the
  /// replies to taps on a pause menu) run on the real clock, paused or not.
  void InvokeRealtime(float seconds, std::function<void()> fn, const LifeToken& link = nullptr,
                      bool whilePaused = false);

  /// The scene-wide system of type S, created on first use.
  template <class S>
  S& GetSystem() {
    if (S* found = FindSystem<S>()) return *found;
    auto owned = std::make_unique<S>(*this);
    S& ref = *owned;
    _systems.emplace_back(SystemKey<S>(), std::move(owned));
    return ref;
  }
  template <class S>
  S* FindSystem() const {
    // Components ask for their system every frame: compare addresses, not type names.
    for (auto& [key, system] : _systems) {
      if (key == SystemKey<S>()) return static_cast<S*>(system.get());
    }
    return nullptr;
  }

  /// Nested batches defer Awake until the outermost batch ends (scene build, template copy).
  void BeginBatch() { ++_batchDepth; }
  void EndBatch();

  // Driven by Engine.
  void NotifyBuilt();
  void Frame();
  void BroadcastApplicationPause(bool paused);
  void BroadcastApplicationQuit();
  void DestroyEverything();

  /// Next instance number for a new object (negative) or component (positive).
  int NextObjectId() { return -(++_idCounter); }
  int NextComponentId() { return ++_idCounter; }

 private:
  friend class GameObject;
  friend class Component;
  void RegisterComponent(Component& c);
  void WakeComponent(Component& c);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c, bool stopRoutines);
  void QueueStart(Component& c);
  /// Runs the queued Starts; in a paused frame only those of components that update while
  /// paused (the rest stay queued for the first frame after the pause).
  void RunPendingStarts(bool pausedFrame = false);
  /// A frame of a paused clock: only what updates while paused, pause-proof tweens and calls.
  void PausedFrame();
  void RunDelayedCalls(bool pausedFrame);
  void ActivationChanged(GameObject& root, bool wasActive);
  void ProcessDestroyQueue();
  void DestroyNow(GameObject& object);
  void DestroyComponentNow(Component& c);
  template <class Fn>
  void ForEachLiveComponent(const std::vector<Component*>& list, Fn&& fn);
  /// One address per system type, its identity in `_systems`.
  template <class S>
  static const void* SystemKey() {
    static const char key = 0;
    return &key;
  }

  Engine& _engine;
  std::string _name;
  int _buildIndex;
  std::uint64_t _seed;
  Random _random;
  RoutineScheduler _routines;
  std::unique_ptr<TweenManager> _tweens;
  std::vector<std::unique_ptr<GameObject>> _objects;
  std::vector<Component*> _components;
  // The components of each type asked for by FindObject(s)OfType, in creation order: a scene
  // has thousands of components and a frame asks for a few kinds many times. Kept up to date
  // from the components registered since the last question (they come last, their instance
  // numbers counting up) and swept with the dead.
  struct TypeList {
    std::vector<Component*> components;
    int seenUpTo = std::numeric_limits<int>::min();  // instance number of the last component looked at
  };
  mutable std::unordered_map<std::type_index, TypeList> _byType;
  template <class T>
  const std::vector<Component*>& ComponentsOfType() const {
    TypeList& l = _byType[std::type_index(typeid(T))];
    if (_components.empty() || _components.back()->GetInstanceID() <= l.seenUpTo) return l.components;
    auto it = std::upper_bound(_components.begin(), _components.end(), l.seenUpTo,
                               [](int id, const Component* c) { return id < c->GetInstanceID(); });
    for (; it != _components.end(); ++it) {
      if (dynamic_cast<T*>(*it)) l.components.push_back(*it);
    }
    l.seenUpTo = _components.back()->GetInstanceID();
    return l.components;
  }
  // The components whose type overrides each per-frame hook, in creation order.
  std::vector<Component*> _fixedUpdaters;
  std::vector<Component*> _updaters;
  std::vector<Component*> _lateUpdaters;
  std::vector<Ref<Component>> _pendingAwake;
  std::vector<Ref<Component>> _pendingStart;
  std::vector<GameObject*> _destroyObjects;
  std::vector<Component*> _destroyComponents;
  struct DelayedCall {
    double at;
    std::function<void()> fn;
    WeakLifeToken link;
    bool linked;
    bool whilePaused;  // `at` is on the real clock, and the call runs while paused
  };
  std::vector<DelayedCall> _delayed;
  std::vector<std::pair<const void*, std::unique_ptr<SceneSystem>>> _systems;
  int _batchDepth = 0;
  int _idCounter = 0;
  // Oldest component and object destroyed since the last sweep of the lists (none: the ends).
  int _firstDeadComponent = std::numeric_limits<int>::max();
  int _firstDeadObject = std::numeric_limits<int>::min();
  double _fixedAccumulator = 0.0;
  bool _tearingDown = false;
};

}  // namespace engine
