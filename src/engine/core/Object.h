#pragma once

#include <memory>
#include <string>

namespace engine {

/// Shared token whose expiry marks the end of an object's life. Handles keep a weak reference
/// to it, so a handle to a destroyed object reads as none instead of dangling.
using LifeToken = std::shared_ptr<const char>;
using WeakLifeToken = std::weak_ptr<const char>;

/// Base of everything the scene owns (game objects and components): a name, an instance number
/// unique among live objects, and the life token behind `Ref`.
class Object {
 public:
  Object();
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  /// Engine-assigned number, unique among live objects of the process; game objects get
  /// negative numbers, components positive ones.
  [[nodiscard]] int GetInstanceID() const { return _instanceId; }
  [[nodiscard]] const LifeToken& lifeToken() const { return _token; }
  /// True once Destroy was called (the object still exists until the end of the frame).
  [[nodiscard]] bool destroyPending() const { return _destroyPending; }

 protected:
  void SetInstanceID(int id) { _instanceId = id; }
  void MarkDestroyPending() { _destroyPending = true; }
  /// Ends the life token: every handle reads as none from now on.
  void ExpireToken() { _token.reset(); }

 private:
  friend class Scene;
  int _instanceId = 0;
  bool _destroyPending = false;
  LifeToken _token;
};

/// Non-owning handle to a scene object or component (or any interface a component implements).
/// Reads as none once the object is destroyed; never dangles.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  /// From an object that carries its own life token (components, game objects, transforms).
  template <class U, class = decltype(std::declval<U*>()->lifeToken())>
  Ref(U* object) : _ptr(object) {  // NOLINT(google-explicit-constructor)
    if (object) _token = object->lifeToken();
  }
  /// From a pointer whose lifetime is tied to another object's token (an interface of a component).
  Ref(T* object, const LifeToken& token) : _ptr(object), _token(token) {
    if (!object) _token.reset();
  }
  template <class U>
  Ref(const Ref<U>& other) : _ptr(other.Get()) {  // NOLINT(google-explicit-constructor)
    if (_ptr) _token = other.token();
  }

  /// The object, or nullptr when none or destroyed.
  [[nodiscard]] T* Get() const { return (_ptr && !_token.expired()) ? _ptr : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() { _ptr = nullptr; _token.reset(); }
  [[nodiscard]] const WeakLifeToken& token() const { return _token; }

  /// Equality by identity; two handles to destroyed objects compare equal to none.
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

 private:
  T* _ptr = nullptr;
  WeakLifeToken _token;
};

}  // namespace engine
