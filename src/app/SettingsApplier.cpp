#include "app/SettingsApplier.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "game/core/SettingsStore.h"
#include "render/AudioBridge.h"

// The renderer's quality tiers, where the engine has them; without them the choice is only kept.
#if __has_include("engine/graphics/GraphicsQuality.h")
#include "engine/graphics/GraphicsQuality.h"
#define WHIRL_HAS_QUALITY_TIERS 1
#endif

namespace app {
namespace {

void ApplyGraphicsQuality([[maybe_unused]] game::GraphicsQualitySetting quality) {
#ifdef WHIRL_HAS_QUALITY_TIERS
  switch (quality) {
    case game::GraphicsQualitySetting::Auto: engine::GraphicsQuality::SetTier(std::nullopt); break;
    case game::GraphicsQualitySetting::Low: engine::GraphicsQuality::SetTier(engine::QualityTier::Low); break;
    case game::GraphicsQualitySetting::High: engine::GraphicsQuality::SetTier(engine::QualityTier::High); break;
  }
#endif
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
  if (!_applied || _applied->MasterGain() != settings.MasterGain()) _audio.SetMasterVolume(settings.MasterGain());
  // Auto at start-up leaves alone a tier the command line or the platform chose.
  const bool firstAuto = !_applied && settings.graphicsQuality == game::GraphicsQualitySetting::Auto;
  if (!firstAuto && (!_applied || _applied->graphicsQuality != settings.graphicsQuality))
    ApplyGraphicsQuality(settings.graphicsQuality);
  _applied = settings;
}

game::GraphicsQualitySetting SettingsApplier::graphicsQuality() const {
  return _applied ? _applied->graphicsQuality : game::GraphicsQualitySetting::Auto;
}

}  // namespace app
