#pragma once

#include <array>
#include <cstdint>
#include <cstddef>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace engine {
class Button;
class Component;
class GameObject;
class Image;
class InputField;
class Joystick;
class ScrollView;
class Slider;
class Text;
class UIRect;
}  // namespace engine

namespace render {

/// The widget components of one object, each the first of its kind as GetComponent finds it.
struct Widgets {
  const engine::UIRect* rect = nullptr;
  const engine::Image* image = nullptr;
  const engine::Text* text = nullptr;
  const engine::Button* button = nullptr;
  const engine::Slider* slider = nullptr;
  const engine::Joystick* stick = nullptr;
  const engine::InputField* field = nullptr;
  const engine::ScrollView* scroll = nullptr;
};

/// Finds an object's widget parts in one pass over its components. The layout asks this of
/// every widget every frame: seven GetComponent calls would try a dynamic_cast per kind on every
/// component, so what each component type is is worked out once and remembered.
///
/// The answer is also kept per object, and given again while the object holds the same
/// components (the same ones, of the same types, none destroyed since): the UI hardly changes
/// from frame to frame, and checking that is cheaper than the casts.
class WidgetParts {
 public:
  [[nodiscard]] Widgets Of(const engine::GameObject& object);

 private:
  std::uint8_t KindsOf(const engine::Component& c);
  Widgets Find(const engine::GameObject& object);
  // Objects with more components than this are looked at afresh each time.
  static constexpr std::size_t kKept = 8;
  struct Kept {
    std::uint8_t count = 0;
    std::uint8_t destroyed = 0;  // a bit per component
    std::array<const engine::Component*, kKept> components{};
    std::array<const std::type_info*, kKept> types{};
    Widgets widgets;
  };
  std::unordered_map<const engine::GameObject*, Kept> _kept;
  // Each type met, by where its type_info lies, a slot a type; a type whose slot is taken is
  // looked up in the list of all of them.
  struct Known {
    const std::type_info* type = nullptr;
    std::uint8_t kinds = 0;
  };
  std::array<Known, 64> _slots{};
  std::vector<Known> _kinds;
};

}  // namespace render
