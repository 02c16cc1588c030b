/*
 * Owns a scene's objects and drives their life cycle. A registered component is woken (Awake, then
 * OnEnable) at once or when the outermost batch ends, and its Start is queued for the next
 * RunPendingStarts. Frame then runs starts, fixed steps, updates, routines, tweens and delayed
 * calls in a fixed order. Destroy only marks and queues; ProcessDestroyQueue runs the final hooks
 * and frees memory as the last step of the frame, so raw pointers in the lists stay valid until
 * then. Those lists are kept in instance number order, which the sweep's binary searches depend
 * on.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenManager.h"

namespace engine {
namespace {
// Absorbs rounding in summed frame times, so a call due exactly now does not slip to the next
// frame.
constexpr double kDelayEpsilon = 1e-6;
}  // namespace

Scene::Scene(Engine& engine, std::string name, int buildIndex, std::uint64_t seed)
    : _engine(engine),
      _name(std::move(name)),
      _buildIndex(buildIndex),
      _seed(seed),
      _random(seed),
      _routines(engine.time()),
      _tweens(std::make_unique<TweenManager>(seed ^ 0x5DEECE66Dull)) {}

Scene::~Scene() { DestroyEverything(); }

Time& Scene::time() const { return _engine.time(); }
EventLog& Scene::events() const { return _engine.events(); }

GameObject& Scene::CreateGameObject(std::string name, Transform* parent) {
  auto owned = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& go = *owned;
  _objects.push_back(std::move(owned));
  if (parent) go.transform().SetParent(parent, false);
  return go;
}

GameObject& Scene::Instantiate(const Template& tmpl, const glm::vec3& position, const glm::quat& rotation,
                               Transform* parent) {
  // The batch holds Awake back until the root has its parent and position, so Awake already sees
  // the final placement. Inside an outer batch the waking waits for that one to end.
  BeginBatch();
  GameObject& root = tmpl(*this);
  if (parent) root.transform().SetParent(parent, false);
  root.transform().SetPositionAndRotation(position, rotation);
  EndBatch();
  return root;
}

void Scene::EndBatch() {
  if (--_batchDepth > 0) return;
  // Wake in creation order; Awake may create more objects, which wake at once.
  std::vector<Ref<Component>> pending;
  pending.swap(_pendingAwake);
  for (auto& ref : pending) {
    Component* c = ref.Get();
    // An earlier Awake in this loop may have destroyed this component, or woken it by activating
    // its object. Components on inactive objects are passed over here; ActivationChanged wakes
    // them on their first activation.
    if (!c || c->_awoken || c->_destroyed) continue;
    if (c->gameObject().activeInHierarchy()) WakeComponent(*c);
  }
}

// Components are appended as they register, which keeps every list in rising instance number
// order. The hook bits put a component only into the per-frame lists it needs.
void Scene::RegisterComponent(Component& c) {
  _components.push_back(&c);
  if (c._hooks & Component::kFixedUpdateHook) _fixedUpdaters.push_back(&c);
  if (c._hooks & Component::kUpdateHook) _updaters.push_back(&c);
  if (c._hooks & Component::kLateUpdateHook) _lateUpdaters.push_back(&c);
  if (_batchDepth > 0) {
    _pendingAwake.emplace_back(&c);
  } else if (c.gameObject().activeInHierarchy()) {
    WakeComponent(c);
  }
}

void Scene::WakeComponent(Component& c) {
  // Set before the call, so an activation change made inside Awake cannot run Awake a second time.
  c._awoken = true;
  c.Awake();
  // Awake itself may have disabled or destroyed the component or deactivated its object, so the
  // state is read again.
  if (c._enabled && !c._destroyed && c.gameObject().activeInHierarchy()) EnableComponent(c);
}

// _onEnableCalled pairs each OnEnable with one OnDisable. A component that has already started is
// not queued for Start when enabled again.
void Scene::EnableComponent(Component& c) {
  if (c._onEnableCalled) return;
  c._onEnableCalled = true;
  c.OnEnable();
  if (!c._started) QueueStart(c);
}

void Scene::DisableComponent(Component& c, bool stopRoutines) {
  // Comes before the early return, so routines stop even if OnEnable never ran.
  if (stopRoutines) _routines.StopAllOwnedBy(&c);
  if (!c._onEnableCalled) return;
  c._onEnableCalled = false;
  c.OnDisable();
}

void Scene::QueueStart(Component& c) {
  if (c._startQueued) return;
  c._startQueued = true;
  _pendingStart.emplace_back(&c);
}

void Scene::RunPendingStarts(bool pausedFrame) {
  std::vector<Ref<Component>> waiting;
  // Start may create or enable components, which queue more Starts; the loop runs those in the
  // same call.
  while (!_pendingStart.empty()) {
    std::vector<Ref<Component>> pending;
    pending.swap(_pendingStart);
    for (auto& ref : pending) {
      Component* c = ref.Get();
      if (!c) continue;
      if (pausedFrame && !c->updateWhilePaused) {
        // _startQueued stays true for these, so QueueStart cannot add them twice while they wait.
        waiting.push_back(ref);
        continue;
      }
      c->_startQueued = false;
      // A component that is inactive now leaves the queue with its flag cleared; its next
      // EnableComponent queues it again.
      if (c->_started || c->destroyPending() || !c->isActiveAndEnabled()) continue;
      c->_started = true;
      c->Start();
    }
  }
  _pendingStart = std::move(waiting);
}

void Scene::ActivationChanged(GameObject& root, bool /*wasActive*/) {
  // Walk the subtree; each component reacts to its object's state now.
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    // Goes by index, since the hooks called below may add components to this object.
    for (std::size_t i = 0; i < go->_components.size(); ++i) {
      Component& c = *go->_components[i];
      if (c._destroyed) continue;
      if (go->activeInHierarchy()) {
        if (!c._awoken) {
          // Within a batch the component is already in _pendingAwake and EndBatch wakes it.
          if (_batchDepth == 0) WakeComponent(c);
        } else if (c._enabled) {
          EnableComponent(c);
        }
      } else if (c._awoken) {
        DisableComponent(c, true);  // deactivating an object stops its routines
      }
    }
    const auto& children = go->transform().children();
    // Pushed in reverse so the first child is popped first: for children A and B, A's whole
    // subtree is handled before B.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
}

void Scene::Destroy(GameObject& object) {
  if (object.destroyPending()) return;
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    go->MarkDestroyPending();
    for (auto& c : go->_components) c->MarkDestroyPending();
    for (Transform* child : go->transform().children()) stack.push_back(&child->gameObject());
  }
  // Only the top object is queued, because DestroyNow descends to the children itself.
  _destroyObjects.push_back(&object);
}

void Scene::Destroy(Component& component) {
  if (component.destroyPending()) return;
  component.MarkDestroyPending();
  _destroyComponents.push_back(&component);
}

// OnDisable runs only if OnEnable did, and OnDestroy only if Awake did. The token expires last, so
// handles to the component still work inside both hooks, and routines started there are stopped
// too.
void Scene::DestroyComponentNow(Component& c) {
  if (c._destroyed) return;
  if (c._onEnableCalled) {
    c._onEnableCalled = false;
    c.OnDisable();
  }
  if (c._awoken) c.OnDestroy();
  c._destroyed = true;
  _firstDeadComponent = std::min(_firstDeadComponent, c.GetInstanceID());
  _routines.StopAllOwnedBy(&c);
  c.ExpireToken();
}

void Scene::DestroyNow(GameObject& object) {
  if (!object.lifeToken()) return;  // already gone
  // A copy, because each child detaches from this object while the loop runs.
  std::vector<Transform*> children = object.transform().children();
  for (Transform* child : children) DestroyNow(child->gameObject());
  for (auto& c : object._components) DestroyComponentNow(*c);
  object.transform().DetachFromParent();
  object.ExpireToken();
  // Object numbers count down, so the oldest of the dead has the greatest: of -3 and -8 it is -3.
  _firstDeadObject = std::max(_firstDeadObject, object.GetInstanceID());
}

void Scene::ProcessDestroyQueue() {
  // Final hooks may destroy more, so rounds repeat until both queues are empty.
  while (!_destroyObjects.empty() || !_destroyComponents.empty()) {
    std::vector<Component*> comps;
    comps.swap(_destroyComponents);
    std::vector<GameObject*> objs;
    objs.swap(_destroyObjects);
    for (Component* c : comps) {
      if (c->lifeToken()) DestroyComponentNow(*c);
    }
    for (GameObject* go : objs) DestroyNow(*go);
    // The lists are in creation order, which is instance number order (components count up,
    // objects down). What dies is mostly young (projectiles, numbers, effects), so only the
    // stretch from the oldest of the dead on is swept, found by halving instead of by visiting
    // every component and object of the scene.
    const int firstComponent = std::exchange(_firstDeadComponent, std::numeric_limits<int>::max());
    // With components 3, 7, 9 and 12 and 9 the oldest dead, the search lands on 9 and the first
    // two are not swept. If none died, the start value is the maximum int and the range is empty.
    auto sweep = [firstComponent](std::vector<Component*>& list) {
      const auto from = std::lower_bound(list.begin(), list.end(), firstComponent,
                                         [](const Component* c, int id) { return c->GetInstanceID() < id; });
      list.erase(std::remove_if(from, list.end(), [](const Component* c) { return c->_destroyed; }), list.end());
    };
    sweep(_components);
    for (auto& [type, list] : _byType) sweep(list.components);
    sweep(_fixedUpdaters);
    sweep(_updaters);
    sweep(_lateUpdaters);
    // Erasing the owning pointer frees the component, so this follows the sweeps of the raw
    // pointer lists and comes before its object may be freed.
    for (Component* c : comps) {
      auto& list = c->gameObject()._components;
      std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    const int firstObject = std::exchange(_firstDeadObject, std::numeric_limits<int>::min());
    // The comparison is reversed because object numbers fall along the list.
    const auto from = std::lower_bound(_objects.begin(), _objects.end(), firstObject,
                                       [](const std::unique_ptr<GameObject>& o, int id) { return o->GetInstanceID() > id; });
    _objects.erase(std::remove_if(from, _objects.end(), [](const std::unique_ptr<GameObject>& o) { return !o->lifeToken(); }),
                   _objects.end());
  }
}

void Scene::DestroyEverything() {
  if (_tearingDown) return;
  _tearingDown = true;
  // Starts from the roots only; DestroyNow takes each subtree, children first. The lists of raw
  // pointers are emptied before _objects frees what they point to.
  for (auto& o : _objects) {
    if (!o->transform().parent()) DestroyNow(*o);
  }
  _components.clear();
  _byType.clear();
  _fixedUpdaters.clear();
  _updaters.clear();
  _lateUpdaters.clear();
  _objects.clear();
  _routines.StopAll();
  _delayed.clear();
  _pendingAwake.clear();
  _pendingStart.clear();
  _destroyObjects.clear();
  _destroyComponents.clear();
  _tweens->KillAll();
  // Systems last: components above may have talked to them while being destroyed.
  while (!_systems.empty()) _systems.pop_back();
}

void Scene::InvokeRealtime(float seconds, std::function<void()> fn, const LifeToken& link, bool whilePaused) {
  const double now = whilePaused ? time().realtime() : time().unscaledTime();
  // `linked` records whether a link was given, since an empty weak token reads as expired just
  // like that of a dead object.
  _delayed.push_back(DelayedCall{now + seconds, std::move(fn), link, link != nullptr, whilePaused});
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  for (auto& o : _objects) {
    if (o->activeInHierarchy() && !o->destroyPending() && o->CompareTag(tag)) return o.get();
  }
  return nullptr;
}

GameObject* Scene::Find(std::string_view name) const {
  for (auto& o : _objects) {
    if (o->activeInHierarchy() && !o->destroyPending() && o->name() == name) return o.get();
  }
  return nullptr;
}

void Scene::NotifyBuilt() {
  // By index, as SceneBuilt may create further systems; those are appended and notified too.
  for (std::size_t i = 0; i < _systems.size(); ++i) _systems[i].second->SceneBuilt();
}

template <class Fn>
void Scene::ForEachLiveComponent(const std::vector<Component*>& list, Fn&& fn) {
  // Destroyed components leave the list only in ProcessDestroyQueue, so the indices hold during
  // the pass.
  const std::size_t count = list.size();  // components added now wait for their Start
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = list[i];
    // isActiveAndEnabled, spelled out: this runs for every component three times a frame.
    if (!c->_started || c->destroyPending() || !c->_enabled || c->_destroyed || !c->_gameObject->activeInHierarchy())
      continue;
    fn(*c);
  }
}

void Scene::Frame() {
  Time& t = time();
  if (t.paused()) {
    PausedFrame();
    return;
  }
  RunPendingStarts();

  _fixedAccumulator += t.deltaTime();
  // Whole steps are taken out and the rest carries over: with a 0.02 s step, a 0.05 s frame runs
  // two steps and leaves 0.01 s. The 1e-9 keeps rounding from delaying a step that is due.
  while (_fixedAccumulator + 1e-9 >= t.fixedDeltaTime()) {
    const float step = t.fixedDeltaTime();
    _fixedAccumulator -= step;
    t.SetInFixedStep(true);
    ForEachLiveComponent(_fixedUpdaters, [](Component& c) { c.FixedUpdate(); });
    for (std::size_t i = 0; i < _systems.size(); ++i) _systems[i].second->FixedStep(step);
    t.SetInFixedStep(false);
    // Components created in this step get their Start before the next step or Update.
    RunPendingStarts();
  }

  const float dt = t.deltaTime();
  for (std::size_t i = 0; i < _systems.size(); ++i) _systems[i].second->BeforeUpdate(dt);
  RunPendingStarts();
  ForEachLiveComponent(_updaters, [](Component& c) { c.Update(); });
  _routines.ResumeReady();
  _tweens->Update(dt, t.unscaledDeltaTime(), t.realDeltaTime());
  for (std::size_t i = 0; i < _systems.size(); ++i) _systems[i].second->AfterUpdate(dt);
  ForEachLiveComponent(_lateUpdaters, [](Component& c) { c.LateUpdate(); });
  RunDelayedCalls(false);
  ProcessDestroyQueue();
}

void Scene::PausedFrame() {
  // No fixed steps, systems or routines: the world stays exactly as it was left.
  Time& t = time();
  RunPendingStarts(true);
  ForEachLiveComponent(_updaters, [](Component& c) {
    if (c.updateWhilePaused) c.Update();
  });
  // Game and unscaled time pass as zero; only the real clock moves tweens here.
  _tweens->Update(0.0f, 0.0f, t.realDeltaTime());
  ForEachLiveComponent(_lateUpdaters, [](Component& c) {
    if (c.updateWhilePaused) c.LateUpdate();
  });
  RunDelayedCalls(true);
  ProcessDestroyQueue();
}

void Scene::RunDelayedCalls(bool pausedFrame) {
  if (_delayed.empty()) return;
  const Time& t = time();
  // Due calls are moved out before any runs, because a call may use InvokeRealtime and grow
  // _delayed. A call added that way waits for a later pass, even with 0 seconds. Calls due
  // together run in the order they were requested, not by their due time.
  std::vector<DelayedCall> due;
  for (auto it = _delayed.begin(); it != _delayed.end();) {
    const double now = it->whilePaused ? t.realtime() : t.unscaledTime();
    if ((!pausedFrame || it->whilePaused) && it->at <= now + kDelayEpsilon) {
      due.push_back(std::move(*it));
      it = _delayed.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& call : due) {
    if (call.linked && call.link.expired()) continue;
    call.fn();
  }
}

void Scene::BroadcastApplicationPause(bool paused) {
  for (std::size_t i = 0; i < _components.size(); ++i) {
    Component* c = _components[i];
    // Disabled components are told as well; only those never woken or already destroyed are left
    // out.
    if (c->_awoken && !c->_destroyed) c->OnApplicationPause(paused);
  }
}

void Scene::BroadcastApplicationQuit() {
  for (std::size_t i = 0; i < _components.size(); ++i) {
    Component* c = _components[i];
    if (c->_awoken && !c->_destroyed) c->OnApplicationQuit();
  }
}

}  // namespace engine
