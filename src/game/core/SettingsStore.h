#pragma once

#include "engine/core/Event.h"
#include "engine/core/SceneSystem.h"
#include "game/core/GameSettings.h"

namespace game {

/// The player's settings as the running scene sees them: read from the preferences store when
/// first asked for, changed by the settings screen (stored and flushed at once), and announced
/// to whatever applies them. A scene system, so every object of the scene can reach it and it
/// outlives them all; the next scene reads the stored values afresh.
class SettingsStore : public engine::SceneSystem {
 public:
  explicit SettingsStore(engine::Scene& scene);

  [[nodiscard]] const GameSettings& current() const { return _current; }
  /// Takes `next`: when it differs from the current settings, stores and flushes it, then
  /// raises OnChanged. The same settings again change nothing and write nothing.
  void Change(const GameSettings& next);

  /// The settings changed (after they were stored).
  engine::Event<const GameSettings&> OnChanged;

 private:
  GameSettings _current;
};

}  // namespace game
