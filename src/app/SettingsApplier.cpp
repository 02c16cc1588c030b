/*
 * Compares incoming settings with the copy last applied and passes on only the differences. The
 * engine overload picks the source, the scene's store or the saved preferences, and the other
 * overload does the comparing. Both meet in _applied, which is empty until the first call.
 */
#include "app/SettingsApplier.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/graphics/GraphicsQuality.h"
#include "game/core/SettingsStore.h"
#include "render/AudioBridge.h"

namespace app {
namespace {

void ApplyGraphicsQuality(game::GraphicsQualitySetting quality) {
  switch (quality) {
    case game::GraphicsQualitySetting::Auto: engine::GraphicsQuality::SetTier(std::nullopt); break;
    case game::GraphicsQualitySetting::Low: engine::GraphicsQuality::SetTier(engine::QualityTier::Low); break;
    case game::GraphicsQualitySetting::High: engine::GraphicsQuality::SetTier(engine::QualityTier::High); break;
  }
}

}  // namespace

void SettingsApplier::Apply(engine::Engine& engine) {
  if (engine::Scene* scene = engine.activeScene()) {
    Apply(scene->GetSystem<game::SettingsStore>().current());
  } else {
    Apply(game::GameSettings::Load(engine.preferences()));
  }
}

void SettingsApplier::Apply(const game::GameSettings& settings) {
  if (_applied && *_applied == settings) return;
  // Compares the resulting gain, so a settings change that leaves it equal makes no audio call.
  if (!_applied || _applied->MasterGain() != settings.MasterGain()) _audio.SetMasterVolume(settings.MasterGain());
  // Auto at start-up leaves alone a tier the command line or the platform chose.
  const bool firstAuto = !_applied && settings.graphicsQuality == game::GraphicsQualitySetting::Auto;
  // A first call with Auto skips this but is still recorded; a later Low, then Auto, sets Low and
  // then nullopt.
  if (!firstAuto && (!_applied || _applied->graphicsQuality != settings.graphicsQuality))
    ApplyGraphicsQuality(settings.graphicsQuality);
  _applied = settings;
}

game::GraphicsQualitySetting SettingsApplier::graphicsQuality() const {
  return _applied ? _applied->graphicsQuality : game::GraphicsQualitySetting::Auto;
}

}  // namespace app
