/*
 * Works out which widget components an object carries while sparing repeated dynamic_casts. Of
 * answers from the object's kept entry as long as its components still match it, and otherwise
 * calls Find, which walks the components and fills each widget slot with the first live match.
 * Find asks KindsOf what a component's type can be; the casts behind that answer run once per type
 * and are then remembered.
 */
#include "render/WidgetParts.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

namespace render {
namespace {

// Bits rather than plain numbers, because one component type may be several kinds at once. The
// eight of them fill a std::uint8_t, so a ninth needs a wider type wherever kinds are stored or
// passed.
enum Kind : std::uint8_t {
  kRect = 1 << 0,
  kImage = 1 << 1,
  kText = 1 << 2,
  kButton = 1 << 3,
  kSlider = 1 << 4,
  kStick = 1 << 5,
  kField = 1 << 6,
  kScroll = 1 << 7,
};

template <class T>
void Take(const T*& slot, std::uint8_t kinds, Kind kind, const engine::Component& c) {
  if (!slot && (kinds & kind)) slot = dynamic_cast<const T*>(&c);
}

}  // namespace

std::uint8_t WidgetParts::KindsOf(const engine::Component& c) {
  const std::type_info* type = &typeid(c);
  // The low three address bits are dropped because alignment leaves them nearly constant. An
  // address of 0x1238 gives 583, and 583 % 64 is slot 7.
  Known& slot = _slots[(reinterpret_cast<std::uintptr_t>(type) >> 3) % _slots.size()];
  if (slot.type == type) return slot.kinds;
  for (const Known& known : _kinds) {
    if (known.type == type) return known.kinds;
  }
  std::uint8_t k = 0;
  if (dynamic_cast<const engine::UIRect*>(&c)) k |= kRect;
  if (dynamic_cast<const engine::Image*>(&c)) k |= kImage;
  if (dynamic_cast<const engine::Text*>(&c)) k |= kText;
  if (dynamic_cast<const engine::Button*>(&c)) k |= kButton;
  if (dynamic_cast<const engine::Slider*>(&c)) k |= kSlider;
  if (dynamic_cast<const engine::Joystick*>(&c)) k |= kStick;
  if (dynamic_cast<const engine::InputField*>(&c)) k |= kField;
  if (dynamic_cast<const engine::ScrollView*>(&c)) k |= kScroll;
  _kinds.push_back({type, k});
  // The first type to reach a slot keeps it; a later one that lands there is found through _kinds
  // instead.
  if (!slot.type) slot = {type, k};
  return k;
}

Widgets WidgetParts::Of(const engine::GameObject& object) {
  const auto& components = object.components();
  if (components.size() > kKept) return Find(object);
  // Objects come and go with the scenes: past this many kept, the ones no longer drawn are
  // dropped with the rest, and the drawn ones learnt again.
  if (_kept.size() > 4096) _kept.clear();
  Kept& kept = _kept[&object];
  // A freshly made entry has count 0 and must not pass for a match. The destroyed bits are
  // compared too, so a component marked destroyed while still in the list forces a new Find.
  bool same = kept.count == components.size() && kept.count > 0;
  for (std::size_t i = 0; same && i < components.size(); ++i) {
    const engine::Component& c = *components[i];
    same = kept.components[i] == &c && kept.types[i] == &typeid(c) &&
           ((kept.destroyed >> i) & 1) == static_cast<unsigned>(c.destroyed());
  }
  if (same) return kept.widgets;
  kept.count = static_cast<std::uint8_t>(components.size());
  kept.destroyed = 0;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const engine::Component& c = *components[i];
    kept.components[i] = &c;
    kept.types[i] = &typeid(c);
    if (c.destroyed()) kept.destroyed = static_cast<std::uint8_t>(kept.destroyed | (1u << i));
  }
  kept.widgets = Find(object);
  return kept.widgets;
}

Widgets WidgetParts::Find(const engine::GameObject& object) {
  Widgets w;
  for (const auto& owned : object.components()) {
    const engine::Component& c = *owned;
    if (c.destroyed()) continue;
    const std::uint8_t kinds = KindsOf(c);
    if (kinds == 0) continue;
    Take(w.rect, kinds, kRect, c);
    Take(w.image, kinds, kImage, c);
    Take(w.text, kinds, kText, c);
    Take(w.button, kinds, kButton, c);
    Take(w.slider, kinds, kSlider, c);
    Take(w.stick, kinds, kStick, c);
    Take(w.field, kinds, kField, c);
    Take(w.scroll, kinds, kScroll, c);
  }
  return w;
}

}  // namespace render
