#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/combat/HealthData.h"
#include "game/combat/IDamageable.h"

namespace game {

/// A breakable prop.
class SliceableObject : public engine::Component, public IDamageable {
 public:
  HealthData healthData{20};
  [[nodiscard]] bool IsBroken() const { return _isSliced; }
  void TakeDamage(int amount, Character* character) override;
  engine::Event<>& OnTakeDamage() override { return _onTakeDamage; }

 private:
  engine::Event<> _onTakeDamage;
  bool _isSliced = false;
};

}  // namespace game
