#include "app/SettingsApplier.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "game/core/SettingsStore.h"
#include "render/AudioBridge.h"

namespace app {

void SettingsApplier::Apply(engine::Engine& engine) {
  if (engine::Scene* scene = engine.activeScene()) {
    Apply(scene->GetSystem<game::SettingsStore>().current());
  } else {
    Apply(game::GameSettings::Load(engine.preferences()));
  }
}

void SettingsApplier::Apply(const game::GameSettings& settings) {
  if (_applied && *_applied == settings) return;
  if (!_applied || _applied->MasterGain() != settings.MasterGain()) _audio.SetMasterVolume(settings.MasterGain());
  _applied = settings;
}

game::GraphicsQualitySetting SettingsApplier::graphicsQuality() const {
  return _applied ? _applied->graphicsQuality : game::GraphicsQualitySetting::Auto;
}

}  // namespace app
