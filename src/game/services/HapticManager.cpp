#include "game/services/HapticManager.h"

#include "engine/core/Scene.h"
#include "game/core/SettingsStore.h"

namespace game {

void HapticManager::Awake() {
  HapticManager* live = _instance.Get();
  if (live && live != this) {
    scene().Destroy(*this);
    return;
  }
  _instance = engine::Ref<HapticManager>(this);
}

void HapticManager::Start() { _isHapticSupported = HapticBackend::Current().IsSupported(); }

void HapticManager::Play(HapticBackend::Preset preset) {
  // Asked only when the device could play it, so headless runs never open the settings.
  if (_isHapticSupported && scene().GetSystem<SettingsStore>().current().vibrationOn) HapticBackend::Current().Play(preset);
}

}  // namespace game
