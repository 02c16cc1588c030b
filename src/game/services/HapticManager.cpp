#include "game/services/HapticManager.h"

#include "engine/core/Scene.h"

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
  if (_isHapticSupported) HapticBackend::Current().Play(preset);
}

}  // namespace game
