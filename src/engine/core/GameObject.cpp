/*
 * Keeps a game object's active state in step with its ancestors and tells its components about
 * layer and parent changes. `_activeInHierarchy` caches whether the object and all its ancestors
 * are switched on. SetActive and OnParentChanged refresh it through the whole subtree before
 * notifying the scene, so code run from there sees the final state.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name)
    : _scene(&scene), _name(std::move(name)), _transform(*this) {
  SetInstanceID(scene.NextObjectId());
}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
  if (layer == _layer) return;
  _layer = layer;
  for (auto& c : _components) {
    if (!c->_destroyed) c->OnLayerChanged();
  }
}

void GameObject::AttachComponent(std::unique_ptr<Component> component) {
  Component& c = *component;
  c._gameObject = this;
  c.SetInstanceID(_scene->NextComponentId());
  _components.push_back(std::move(component));
  // Registration comes last because it may wake the component, which by then needs its object, its
  // id and its place in the list.
  _scene->RegisterComponent(c);
}

void GameObject::SetActive(bool active) {
  if (active == _activeSelf) return;
  bool wasActive = _activeInHierarchy;
  _activeSelf = active;
  bool parentActive = !_transform.parent() || _transform.parent()->gameObject().activeInHierarchy();
  RefreshActiveInHierarchy(parentActive);
  _scene->ActivationChanged(*this, wasActive);
}

void GameObject::RefreshActiveInHierarchy(bool parentActive) {
  _activeInHierarchy = parentActive && _activeSelf;
  // A child's own flag is untouched, so one switched off itself stays inactive when its parent
  // returns.
  for (Transform* child : _transform.children()) child->gameObject().RefreshActiveInHierarchy(_activeInHierarchy);
}

void GameObject::OnParentChanged() {
  bool wasActive = _activeInHierarchy;
  bool parentActive = !_transform.parent() || _transform.parent()->gameObject().activeInHierarchy();
  RefreshActiveInHierarchy(parentActive);
  if (wasActive != _activeInHierarchy) _scene->ActivationChanged(*this, wasActive);
  for (auto& c : _components) {
    if (!c->_destroyed) c->OnTransformParentChanged();
  }
}

}  // namespace engine
