#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"

namespace game {

/// The stamps registries take on every change, from one sequence for the whole process: a stamp
/// names one state of one registry, so an index built from a registry can tell with a single
/// comparison whether it still holds what it held, in the same order.
class RegistryStamp {
 public:
  static std::uint64_t Next() { return ++_last; }

 private:
  static inline std::uint64_t _last = 0;  // the game runs on one thread
};

/// An ordered list of handles to everything of one kind that fights (GameManager.characters,
/// GameManager.mobs). Reads like a vector; every change of membership or order goes through the
/// members below and takes a fresh stamp (see RegistryStamp).
template <class T>
class Registry {
 public:
  using Handle = engine::Ref<T>;
  using const_iterator = typename std::vector<Handle>::const_iterator;

  [[nodiscard]] const_iterator begin() const { return _items.begin(); }
  [[nodiscard]] const_iterator end() const { return _items.end(); }
  [[nodiscard]] std::size_t size() const { return _items.size(); }
  [[nodiscard]] bool empty() const { return _items.empty(); }
  [[nodiscard]] const Handle& operator[](std::size_t i) const { return _items[i]; }
  [[nodiscard]] const Handle& at(std::size_t i) const { return _items.at(i); }
  /// Changes whenever the list does; never the same for two states of any two registries.
  [[nodiscard]] std::uint64_t stamp() const { return _stamp; }

  void emplace_back(T* item) {
    _items.emplace_back(item);
    _stamp = RegistryStamp::Next();
  }
  void clear() {
    _items.clear();
    _stamp = RegistryStamp::Next();
  }
  /// Drops every handle `pred` picks; the count dropped.
  template <class Pred>
  friend std::size_t erase_if(Registry& r, Pred pred) {
    const std::size_t dropped = std::erase_if(r._items, pred);
    if (dropped) r._stamp = RegistryStamp::Next();
    return dropped;
  }
  /// Replaces the list (a re-sort). The same handles in the same order are no change: the
  /// leaderboard hands the list back every frame, mostly as it was.
  Registry& operator=(const std::vector<Handle>& items) {
    if (items == _items) return *this;
    _items = items;
    _stamp = RegistryStamp::Next();
    return *this;
  }

 private:
  std::vector<Handle> _items;
  std::uint64_t _stamp = RegistryStamp::Next();
};

}  // namespace game
