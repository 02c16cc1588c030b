#pragma once

#include "engine/core/Component.h"

namespace game {

/// Starts the analytics SDK when the arena is created; nothing else.
class GAInit : public engine::Component {
 public:
  /// Initialises the installed analytics SDK (AnalyticsSdk::Current), once per creation.
  void Awake() override;
};

}  // namespace game
