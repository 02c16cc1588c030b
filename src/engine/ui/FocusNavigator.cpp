/*
 * Keeps track of which on-screen widget has keyboard or gamepad focus. SetTargets supplies the
 * widgets' boxes, and Move and Confirm then work from that list alone, so it must be fed again
 * when the layout changes. Rows are not stored: RowsOfTargets rebuilds them from the boxes for
 * each step. Focus is held as a Ref and looked up again through Find before use, so a widget no
 * longer listed counts as no focus.
 */
#include "engine/ui/FocusNavigator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ui/Button.h"

namespace engine {

void FocusNavigator::SetTargets(std::vector<Target> targets) {
  _targets = std::move(targets);
  // Runs after the new list is in place, since Find searches _targets.
  if (_focus && !Find(_focus.Get())) _focus = nullptr;
}

// The result points into _targets, so it holds only until the next SetTargets.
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
    // Starting from -1 lets a zero-area target win when there is nothing larger; the small margin
    // keeps the first of near equals.
    if (area > bestArea + 1e-3f) {
      best = &t;
      bestArea = area;
    }
  }
  return best ? best->widget : nullptr;
}

// A widget that is not listed clears the focus, just as null does.
void FocusNavigator::Focus(Component* widget) { _focus = Ref<Component>(widget && Find(widget) ? widget : nullptr); }

namespace {

glm::vec2 Middle(const FocusNavigator::Target& t) { return (t.min + t.max) * 0.5f; }

// One row when the middle of either lies within the height of the other: a row of buttons of
// different heights (a small -/+ beside a wide choice) still reads as one line.
bool SameRow(const FocusNavigator::Target& a, const FocusNavigator::Target& b) {
  const float ay = Middle(a).y, by = Middle(b).y;
  return (by >= a.min.y && by <= a.max.y) || (ay >= b.min.y && ay <= b.max.y);
}

}  // namespace

std::vector<std::vector<const FocusNavigator::Target*>> FocusNavigator::RowsOfTargets() const {
  std::vector<const Target*> order;
  order.reserve(_targets.size());
  for (const Target& t : _targets) order.push_back(&t);
  std::stable_sort(order.begin(), order.end(), [](const Target* a, const Target* b) { return Middle(*a).y < Middle(*b).y; });
  // Each row starts at its highest widget and takes every later one level with it.
  std::vector<std::vector<const Target*>> rows;
  for (const Target* t : order) {
    // Compared with the row's first widget, not its last, so rows cannot chain downwards. With
    // boxes 100 high and middles at 50, 90 and 130, the second joins the first (0 to 100) but the
    // third starts a new row.
    if (rows.empty() || !SameRow(*rows.back().front(), *t)) rows.emplace_back();
    rows.back().push_back(t);
  }
  for (auto& row : rows) {
    std::stable_sort(row.begin(), row.end(), [](const Target* a, const Target* b) { return Middle(*a).x < Middle(*b).x; });
  }
  return rows;
}

std::vector<std::vector<Component*>> FocusNavigator::Rows() const {
  std::vector<std::vector<Component*>> out;
  for (const auto& row : RowsOfTargets()) {
    auto& widgets = out.emplace_back();
    for (const Target* t : row) widgets.push_back(t->widget);
  }
  return out;
}

bool FocusNavigator::Move(glm::ivec2 step) {
  visible = true;
  const Target* from = _focus ? Find(_focus.Get()) : nullptr;
  if (!from) {
    Focus(DefaultTarget());
    return _focus.Get() != nullptr;
  }
  if (step == glm::ivec2(0)) return false;
  const auto rows = RowsOfTargets();
  std::size_t r = 0, col = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto at = std::find(rows[i].begin(), rows[i].end(), from);
    if (at != rows[i].end()) {
      r = i;
      col = static_cast<std::size_t>(at - rows[i].begin());
    }
  }
  const Target* next = nullptr;
  if (step.y != 0) {
    // The row above or below, onto the widget nearest across (the left one of two as near).
    const std::ptrdiff_t to = static_cast<std::ptrdiff_t>(r) + (step.y > 0 ? 1 : -1);
    if (to < 0 || to >= static_cast<std::ptrdiff_t>(rows.size())) return false;
    const float x = Middle(*from).x;
    float best = std::numeric_limits<float>::max();
    for (const Target* t : rows[static_cast<std::size_t>(to)]) {
      const float d = std::abs(Middle(*t).x - x);
      // Targets come left to right, so needing a clear improvement leaves a tie with the left one.
      if (d < best - 1e-3f) {
        best = d;
        next = t;
      }
    }
  } else {
    const std::ptrdiff_t to = static_cast<std::ptrdiff_t>(col) + step.x;
    if (to < 0 || to >= static_cast<std::ptrdiff_t>(rows[r].size())) return false;
    next = rows[r][static_cast<std::size_t>(to)];
  }
  if (!next) return false;
  _focus = Ref<Component>(next->widget);
  return true;
}

Component* FocusNavigator::ConfirmTarget() {
  visible = true;
  if (!_focus || !Find(_focus.Get())) Focus(DefaultTarget());
  return _focus.Get();
}

Component* FocusNavigator::Confirm() {
  Component* widget = ConfirmTarget();
  // Click's result is dropped: a button that refuses the click is still returned.
  if (auto* button = dynamic_cast<Button*>(widget)) button->Click();
  return widget;
}

}  // namespace engine
