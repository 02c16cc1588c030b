#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

class UIManager;

/// Builds the arena's user interface out of retained widgets: the screen HUD (timer, coins,
/// leaderboard, joystick, vignette, menu with name entry and hero cards, outcome panels), the
/// world canvas, and the templates of bars, damage numbers, leaderboard rows and cards.
class HudFactory {
 public:
  /// Creates the HUD under new canvases and wires `ui`'s fields to it. Call before `ui` wakes
  /// (inside the scene's build batch).
  static void Build(engine::Scene& scene, UIManager& ui, int cardCount);

  static engine::Template CharacterBarTemplate();
  static engine::Template MobBarTemplate();
  static engine::Template PropBarTemplate();
  static engine::Template DamageNumberTemplate();
  static engine::Template LeaderboardRowTemplate();
  static engine::Template CardTemplate(int index, glm::vec4 color, std::string label);
  static engine::Template EmptyCardTemplate();
  /// Image id of the portrait of hero look `look`, as the window layer registers it.
  static std::string PortraitId(int look);
  /// Shows card `index`'s portrait as a dark silhouette on an empty (locked) slot.
  static void ShowLockedPortrait(engine::GameObject& slot, int index);

  /// A child object with a UIRect placed at `anchor` (0..1 of the parent, y up) plus `offset`.
  static engine::GameObject& Widget(engine::Scene& scene, engine::Transform& parent, std::string name, glm::vec2 anchor,
                                    glm::vec2 offset, glm::vec2 size);
  /// A layer covering the screen canvas just over the damage vignette (under the timer, the HUD
  /// and every panel), or a bare object when the HUD has no vignette to stand on.
  static engine::GameObject& OverlayOverVignette(engine::Scene& scene, UIManager& ui, std::string name);
  /// A coloured shape on `go`, in the HUD's style.
  static engine::Image& AddImageTo(engine::GameObject& go, glm::vec4 color,
                                   engine::Image::Shape shape = engine::Image::Shape::Rounded);
  /// A text on `go`, in the HUD's style (outlined).
  static engine::Text& AddTextTo(engine::GameObject& go, std::string text, float size, glm::vec4 color,
                                 engine::Text::Align align = engine::Text::Align::Center);
  /// A raised button with a centred label, as the menu's.
  static engine::Button& AddTextButton(engine::Scene& scene, engine::Transform& parent, std::string name,
                                       std::string label, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size,
                                       glm::vec4 color, float fontSize);
};

/// Colours the game's UI uses, so screens stay consistent.
namespace Palette {
inline constexpr glm::vec4 Panel{0.08f, 0.09f, 0.16f, 0.78f};
inline constexpr glm::vec4 Accent{1.0f, 0.78f, 0.18f, 1.0f};
inline constexpr glm::vec4 Play{0.25f, 0.8f, 0.35f, 1.0f};
inline constexpr glm::vec4 Danger{0.9f, 0.2f, 0.25f, 1.0f};
inline constexpr glm::vec4 Text{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 HealthRed{0.92f, 0.22f, 0.24f, 1.0f};
inline constexpr glm::vec4 HealthWhite{1.0f, 1.0f, 1.0f, 0.95f};
inline constexpr glm::vec4 Xp{0.3f, 0.7f, 1.0f, 1.0f};
}  // namespace Palette

}  // namespace game
