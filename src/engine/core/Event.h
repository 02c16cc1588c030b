#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

/// Multicast notification: callbacks run synchronously in subscription order. A callback added
/// or removed while the event is being raised takes effect from the next raise.
template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;

  /// Adds a callback; returns an id for Unsubscribe.
  int Subscribe(Callback callback) { return Add(std::move(callback), {}, false); }
  /// Adds a callback that is skipped (and dropped) once `owner`'s life token expires.
  int Subscribe(Callback callback, const LifeToken& owner) { return Add(std::move(callback), owner, true); }
  void Unsubscribe(int id) {
    std::erase_if(_entries, [id](const Entry& e) { return e.id == id; });
  }
  void Clear() { _entries.clear(); }
  [[nodiscard]] bool HasSubscribers() const { return !_entries.empty(); }
  [[nodiscard]] std::size_t SubscriberCount() const { return _entries.size(); }

  void Invoke(Args... args) {
    if (_entries.empty()) return;
    std::vector<Entry> snapshot = _entries;  // the invocation list as it stands now
    bool anyExpired = false;
    for (auto& e : snapshot) {
      if (e.linked && e.owner.expired()) {
        anyExpired = true;
        continue;
      }
      e.callback(args...);
    }
    if (anyExpired) std::erase_if(_entries, [](const Entry& e) { return e.linked && e.owner.expired(); });
  }

 private:
  struct Entry {
    int id;
    Callback callback;
    WeakLifeToken owner;
    bool linked;
  };
  int Add(Callback cb, const LifeToken& owner, bool linked) {
    int id = _nextId++;
    _entries.push_back(Entry{id, std::move(cb), owner, linked});
    return id;
  }
  std::vector<Entry> _entries;
  int _nextId = 1;
};

}  // namespace engine
