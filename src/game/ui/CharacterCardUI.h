#pragma once

#include "engine/core/Component.h"

namespace game {

class Character;

/// The component on each hero card; the card's look comes from its template.
class CharacterCardUI : public engine::Component {
 public:
  /// Receives the card's character; changes nothing.
  void Init(Character* /*character*/) {}
};

}  // namespace game
