/*
 * Forwards a component's shortcuts to its game object and scene, and turns enable changes and
 * routine calls into scene work. The calls go through `_gameObject`, which is null until
 * GameObject::AttachComponent sets it, so a component's constructor must not use them.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

Transform& Component::transform() const { return _gameObject->transform(); }
Scene& Component::scene() const { return _gameObject->scene(); }
Time& Component::time() const { return scene().time(); }
Random& Component::random() const { return scene().random(); }
const std::string& Component::name() const { return _gameObject->name(); }
bool Component::CompareTag(std::string_view tag) const { return _gameObject->CompareTag(tag); }

bool Component::isActiveAndEnabled() const {
  return _enabled && !_destroyed && _gameObject->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  // The flag is already stored, so a component that has not woken or sits on an inactive object
  // changes state without OnEnable or OnDisable being requested here.
  if (!_gameObject->activeInHierarchy() || !_awoken || _destroyed) return;
  if (enabled) {
    scene().EnableComponent(*this);
  } else {
    scene().DisableComponent(*this, false);  // a disabled component keeps its routines
  }
}

RoutineHandle Component::StartCoroutine(Routine routine) {
  // Only the object's activity counts: a disabled component may still start routines. A refused
  // start returns a default handle.
  if (!_gameObject->activeInHierarchy() || _destroyed) {
    Log::Warning("Coroutine couldn't be started because the game object '" + name() + "' is inactive!");
    return {};
  }
  return scene().routines().Start(std::move(routine), this, lifeToken());
}

void Component::StopCoroutine(RoutineHandle handle) { scene().routines().Stop(handle); }
void Component::StopAllCoroutines() { scene().routines().StopAllOwnedBy(this); }

}  // namespace engine
