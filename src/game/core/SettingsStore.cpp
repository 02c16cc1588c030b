/*
 * Loads the settings once, then compares, copies, saves and announces in that order, so a listener
 * reading current() finds the new values.
 */
#include "game/core/SettingsStore.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace game {

SettingsStore::SettingsStore(engine::Scene& scene)
    : engine::SceneSystem(scene), _current(GameSettings::Load(scene.engine().preferences())) {}

void SettingsStore::Change(const GameSettings& next) {
  if (next == _current) return;
  _current = next;
  _current.Save(scene().engine().preferences());
  OnChanged.Invoke(_current);
}

}  // namespace game
