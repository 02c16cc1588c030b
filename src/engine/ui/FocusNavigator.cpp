#include "engine/ui/FocusNavigator.h"

#include <cmath>
#include <limits>

#include "engine/ui/Button.h"

namespace engine {

void FocusNavigator::SetTargets(std::vector<Target> targets) {
  _targets = std::move(targets);
  if (_focus && !Find(_focus.Get())) _focus = nullptr;
}

const FocusNavigator::Target* FocusNavigator::Find(const Component* widget) const {
  for (const Target& t : _targets) {
    if (t.widget == widget) return &t;
  }
  return nullptr;
}

Component* FocusNavigator::DefaultTarget() const {
  const Target* best = nullptr;
  float bestArea = -1.0f;
  for (const Target& t : _targets) {
    const glm::vec2 size = t.max - t.min;
    const float area = size.x * size.y;
    if (area > bestArea + 1e-3f) {
      best = &t;
      bestArea = area;
    }
  }
  return best ? best->widget : nullptr;
}

void FocusNavigator::Focus(Component* widget) { _focus = Ref<Component>(widget && Find(widget) ? widget : nullptr); }

bool FocusNavigator::Move(glm::ivec2 step) {
  visible = true;
  const Target* from = _focus ? Find(_focus.Get()) : nullptr;
  if (!from) {
    Focus(DefaultTarget());
    return _focus.Get() != nullptr;
  }
  if (step == glm::ivec2(0)) return false;
  const glm::vec2 dir = glm::normalize(glm::vec2(step));
  const glm::vec2 c = (from->min + from->max) * 0.5f;
  // The nearest target that way, within a cone or (wide == true) anywhere on that side.
  const auto nearest = [&](bool wide) -> const Target* {
    const Target* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const Target& t : _targets) {
      if (&t == from) continue;
      const glm::vec2 d = (t.min + t.max) * 0.5f - c;
      const float along = glm::dot(d, dir);
      if (along <= 1.0f) continue;  // not that way (or level with us)
      const float across = std::abs(d.x * dir.y - d.y * dir.x);
      if (!wide && across > along * 1.2f) continue;  // far off to the side: a different direction
      const float score = along + 2.0f * across;
      if (score < bestScore) {
        bestScore = score;
        best = &t;
      }
    }
    return best;
  };
  const Target* best = nearest(false);
  // Up or down from the end of a row still reaches the row above or below; sideways stays put.
  if (!best && step.y != 0) best = nearest(true);
  if (!best) return false;
  _focus = Ref<Component>(best->widget);
  return true;
}

Component* FocusNavigator::ConfirmTarget() {
  visible = true;
  if (!_focus || !Find(_focus.Get())) Focus(DefaultTarget());
  return _focus.Get();
}

Component* FocusNavigator::Confirm() {
  Component* widget = ConfirmTarget();
  if (auto* button = dynamic_cast<Button*>(widget)) button->Click();
  return widget;
}

}  // namespace engine
