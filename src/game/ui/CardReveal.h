#pragma once

#include "engine/core/Component.h"

namespace engine {
class Transform;
}

namespace game {

/// The moment a bought hero card is shown: the card row scrolls until the card sits in the
/// middle of the view, a gold glow swells and fades behind it, sparks fly out and its portrait
/// pops. Lives on the revealed card (and goes with it when the row is rebuilt).
class CardReveal : public engine::Component {
 public:
  int index = -1;  ///< The card revealed.

  /// Reveals card `index` of the row under `content` (the card scroll view's content, one child
  /// per card, cards and empty slots in card order). Null when there is no such card.
  static CardReveal* Play(engine::Transform& content, int index);
  /// The scroll offset (reference pixels) that brings item `index` of `content` to the middle
  /// of its scroll view, within what the row can scroll; 0 without a scroll view.
  static float CentredScroll(const engine::Transform& content, int index);
  /// Scrolls the row under `content` at once so that item `index` is in the middle (the
  /// chosen card when the menu opens).
  static void Centre(engine::Transform& content, int index);

  static constexpr float kScrollSeconds = 0.45f;  ///< The row's glide to the card.
  static constexpr float kSeconds = 1.2f;         ///< Glow and sparks, start to end.
};

}  // namespace game
