#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/core/SceneSystem.h"
#include "engine/core/Transform.h"
#include "game/core/ProximityGrid.h"
#include "game/core/Registry.h"

namespace game {

/// "Which registered T is closest" for everything of kind T in a registry (the characters for
/// the mobs, the mobs for the rivals), answered from a ProximityGrid with the result a scan of
/// the registry in order gives: same candidates, same distances, the first in the registry on
/// a tie.
///
/// Exact by construction, rebuilt lazily: the grid is rebuilt before a question whenever what
/// it was built from may have changed, never patched. It notes the registry's stamp (any change
/// of membership or order) and watches the transform of every member it filed (any change of a
/// world pose: physics, agents, pushes, teleports, re-parenting), so a stale position can never
/// be read. Everything else a question depends on (dead, active, level) is asked live of the
/// candidate. A scene system, so its watch counter outlives every transform that holds it.
template <class T>
class ProximityIndex : public engine::SceneSystem {
 public:
  using engine::SceneSystem::SceneSystem;

  /// The member of `registry` closest to `from` for which `accept(T&, distance)` holds, at most
  /// `reach` metres away (NaN or infinity: any distance), or nullptr. `accept` sees only live
  /// members, in no particular order, and must have no side effects.
  template <class Accept>
  T* Nearest(const Registry<T>& registry, const glm::vec3& from, float reach, Accept&& accept) {
    Refresh(registry);
    const int slot = _grid.Nearest(from, reach, [&](std::uint32_t s, float d) {
      T* member = registry[s].Get();
      return member != nullptr && accept(*member, d);
    });
    return slot < 0 ? nullptr : registry[static_cast<std::size_t>(slot)].Get();
  }

 private:
  void Refresh(const Registry<T>& registry) {
    const bool sameMembers = registry.stamp() == _builtStamp;
    if (!_untracked && sameMembers && _moves == _builtMoves) return;
    if (!sameMembers || _untracked) Watch(registry);
    _grid.Clear();
    for (std::size_t i = 0; i < registry.size(); ++i) {
      if (T* member = registry[i].Get()) _grid.Add(static_cast<std::uint32_t>(i), member->transform().position());
    }
    _grid.Build();
    _builtStamp = registry.stamp();
    _builtMoves = _moves;
  }

  /// Watches the members' transforms (and no longer those of former members).
  void Watch(const Registry<T>& registry) {
    // A body that lies on after its death stops counting here.
    for (const engine::Ref<engine::Transform>& ref : _watched) {
      if (engine::Transform* t = ref.Get(); t && t->poseWatch() == &_moves) t->SetPoseWatch(nullptr);
    }
    _watched.clear();
    _untracked = false;
    for (const engine::Ref<T>& ref : registry) {
      T* member = ref.Get();
      if (!member) continue;
      engine::Transform& t = member->transform();
      if (t.poseWatch() == nullptr) {
        t.SetPoseWatch(&_moves);
        _watched.emplace_back(&t);
      } else if (t.poseWatch() != &_moves) {
        _untracked = true;  // watched by another index: this one rebuilds for every question
      }
    }
  }

  ProximityGrid _grid;
  std::vector<engine::Ref<engine::Transform>> _watched;
  std::uint64_t _moves = 0;  // grows with every change of a watched pose
  std::uint64_t _builtMoves = 0;
  std::uint64_t _builtStamp = 0;  // no registry ever carries stamp 0
  bool _untracked = false;
};

}  // namespace game
