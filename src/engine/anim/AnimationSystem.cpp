#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"

namespace engine {

void AnimationSystem::Register(Animator& animator) {
  std::erase_if(_animators, [](const Ref<Animator>& r) { return !r; });
  const int id = animator.GetInstanceID();
  auto at = std::lower_bound(_animators.begin(), _animators.end(), id,
                             [](const Ref<Animator>& r, int value) { return r->GetInstanceID() < value; });
  if (at != _animators.end() && at->Get() == &animator) return;
  _animators.insert(at, Ref<Animator>(&animator));
}

void AnimationSystem::Unregister(Animator& animator) {
  std::erase_if(_animators, [&](const Ref<Animator>& r) { return !r || r.Get() == &animator; });
}

std::size_t AnimationSystem::animatorCount() const {
  return static_cast<std::size_t>(
      std::count_if(_animators.begin(), _animators.end(), [](const Ref<Animator>& r) { return static_cast<bool>(r); }));
}

void AnimationSystem::AfterUpdate(float deltaTime) {
  // Listeners may add or remove animators; walk a copy. Plain pointers do: components are
  // freed only at the end of the frame (a destroyed one is marked pending until then), so every
  // animator alive when the pass starts stays in memory through it, and copying handles would
  // only bump reference counts. The copy's storage is kept from frame to frame (this never
  // nests: Advance does not).
  std::vector<Animator*>& pass = _pass;
  pass.clear();
  for (const Ref<Animator>& ref : _animators) {
    if (Animator* a = ref.Get()) pass.push_back(a);
  }
  for (Animator* a : pass) {
    if (!a->destroyPending()) a->Advance(deltaTime);
  }
  pass.clear();
  std::erase_if(_animators, [](const Ref<Animator>& r) { return !r; });
}

}  // namespace engine
