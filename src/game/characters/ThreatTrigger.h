#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace game {

class Character;

/// The volume around a character inside which others feel threatened by it. It grows with its
/// owner's experience and keeps the touched characters' threat lists up to date.
class ThreatTrigger : public engine::Component {
 public:
  engine::Ref<Character> character;

  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace game
