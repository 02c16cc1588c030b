#pragma once

#include "engine/core/Component.h"

namespace game {

/// Placed on a common ancestor of the mobs of one group: on creation it draws one look (0 to 7)
/// and gives it to every mob on its object and its active descendants, so a group looks alike.
class MobGroup : public engine::Component {
 public:
  void Awake() override;
};

}  // namespace game
