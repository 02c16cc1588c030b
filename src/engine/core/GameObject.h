#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

/// A named node of the scene: a transform, a tag, a layer, an active flag and components.
/// The scene owns it; other code holds a Ref<GameObject> that reads as none once destroyed.
class GameObject : public Object {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject() override;

  [[nodiscard]] Scene& scene() const { return *_scene; }
  [[nodiscard]] Transform& transform() { return _transform; }
  [[nodiscard]] const Transform& transform() const { return _transform; }
  [[nodiscard]] const std::string& name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  [[nodiscard]] const std::string& tag() const { return _tag; }
  void SetTag(std::string tag) { _tag = std::move(tag); }
  [[nodiscard]] bool CompareTag(std::string_view tag) const { return _tag == tag; }
  /// Layer index 0..31 (names and collision matrix in engine/physics/Layers.h).
  [[nodiscard]] int layer() const { return _layer; }
  void SetLayer(int layer);

  [[nodiscard]] bool activeSelf() const { return _activeSelf; }
  [[nodiscard]] bool activeInHierarchy() const { return _activeInHierarchy; }
  /// Activates or deactivates this object and, through the hierarchy, its children.
  void SetActive(bool active);

  /// Adds a component; it wakes at once when the object is active and the scene is not
  /// building a batch (scene load or template copy), which wakes everything at its end.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    ref._hooks = Component::HooksOf<T>();
    AttachComponent(std::move(owned));
    return ref;
  }

  template <class T>
  T* GetComponent() const {
    for (auto& c : _components) {
      if (c->_destroyed) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : _components) {
      if (c->_destroyed) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  /// First T on this object or below it, depth first; inactive objects are skipped unless asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !_activeInHierarchy) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : _transform.children()) {
      if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !_activeInHierarchy) return;
    for (auto* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : _transform.children()) child->gameObject().GetComponentsInChildren<T>(out, includeInactive);
  }
  /// First T on this object or its nearest ancestor that has one.
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &_transform; t; t = t->parent()) {
      if (auto* c = t->gameObject().GetComponent<T>()) return c;
    }
    return nullptr;
  }

  [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

 private:
  friend class Scene;
  friend class Transform;
  void AttachComponent(std::unique_ptr<Component> component);
  void OnParentChanged();
  void RefreshActiveInHierarchy(bool parentActive);

  Scene* _scene;
  std::string _name;
  std::string _tag = "Untagged";
  int _layer = 0;
  bool _activeSelf = true;
  bool _activeInHierarchy = true;
  Transform _transform;
  std::vector<std::unique_ptr<Component>> _components;
};

template <class T>
T* Component::GetComponent() const {
  return _gameObject->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return _gameObject->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return _gameObject->GetComponentInParent<T>();
}

}  // namespace engine
