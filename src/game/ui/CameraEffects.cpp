#include "game/ui/CameraEffects.h"

#include <algorithm>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/VirtualCamera.h"
#include "engine/tween/TweenManager.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/core/MatchEvents.h"
#include "game/core/SceneErrors.h"

namespace game {

void CameraEffects::Awake() {
  MatchEvents& events = scene().GetSystem<MatchEvents>();
  events.OnCameraShake.Subscribe([this] { CameraShake(); }, lifeToken());
  events.OnDeathCamera.Subscribe([this](engine::Transform* target) { SetDeathCamera(target); }, lifeToken());
  events.OnDeathSaturation.Subscribe([this] { DeathSaturation(); }, lifeToken());
  // A cut hero greys out with the death camera; a drowned hero (never cut) or one felled by a
  // monster greys out at the death itself, so every loss reads the same.
  events.OnFighterDied.Subscribe(
      [this](const FighterDied& died) {
        if (died.who.isPlayer && std::string_view(died.cause) != "sword") DeathSaturation();
      },
      lifeToken());
  // The hero's hits and hurts shake the camera (the rig is set up after the fighters woke).
  _hero = GameManager::In(scene()).player;
  if (Character* hero = _hero.Get()) {
    hero->OnPlayerHit.Subscribe([this] { CameraShake(); }, lifeToken());
    hero->OnTakeDamage().Subscribe([this] { CameraShake(); }, lifeToken());
  }
}

void CameraEffects::Start() {
  _virtualCameraGameplayTransposers.clear();
  _virtualCameraGameplayTransposers.push_back(virtualCameraGameplay);
  for (std::size_t i = 0; i < 2; ++i)
    _virtualCameraGameplayTransposers.push_back(i < virtualCameraGameplayZooms.size() ? virtualCameraGameplayZooms[i]
                                                                                       : engine::Ref<engine::VirtualCamera>());
  _colorAdjustments = postProcessVolume;
}

void CameraEffects::Update() { SetCameraZoom(); }

void CameraEffects::SetCameraZoom() {
  if (_virtualCameraGameplayTransposers.size() < 3) return;
  engine::VirtualCamera* live = _virtualCameraGameplayTransposers[0].Get();
  engine::VirtualCamera* nearCam = _virtualCameraGameplayTransposers[1].Get();
  engine::VirtualCamera* farCam = _virtualCameraGameplayTransposers[2].Get();
  Character* hero = _hero.Get();
  if (!live || !nearCam || !farCam || !hero) {
    ReportSceneError(*this, "CameraEffects", "is missing the gameplay camera, a zoom preset or the hero: no zoom");
    return;
  }
  const glm::vec3 nearOffset = nearCam->followOffset;
  const glm::vec3 farOffset = farCam->followOffset;
  const CharacterLevelData& level = hero->LevelData();
  const int last = level.LastLevelXpRequirement();
  // A table whose last entry is 0 has nothing to grow towards: the camera stays far.
  const float t = last > 0 ? std::clamp(static_cast<float>(level.XpTotal()) / static_cast<float>(last), 0.0f, 1.0f) : 1.0f;
  const glm::vec3 goal = nearOffset + (farOffset - nearOffset) * t;
  const float k = std::clamp(time().deltaTime() * 5.0f, 0.0f, 1.0f);
  live->followOffset = live->followOffset + (goal - live->followOffset) * k;
}

void CameraEffects::CameraShake() {
  engine::TweenManager& tweens = scene().tweens();
  if (tweens.IsTweening("CameraShake") || !virtualCameraGameplay) return;
  engine::Ref<engine::Transform> cam(&virtualCameraGameplay->transform());
  tweens
      .ShakeRotation([cam] { return cam ? cam->localEulerAngles() : glm::vec3(0.0f); },
                     [cam](glm::vec3 e) {
                       if (cam) cam->SetLocalEulerAngles(e);
                     },
                     0.2f, glm::vec3(0.5f), 12, 90.0f, true)
      .SetEase(engine::Ease::InOutQuad)
      .SetId("CameraShake")
      .SetLink(cam->lifeToken());
}

void CameraEffects::SetDeathCamera(engine::Transform* target) {
  if (!virtualCameraDeath) {
    ReportSceneError(*this, "CameraEffects", "has no death camera");
    return;
  }
  virtualCameraDeath->lookAt = engine::Ref<engine::Transform>(target);
  // The rig places a camera at its follow offset from the follow target; the death camera
  // keeps its authored offset from the falling half rather than a fixed spot in the arena.
  virtualCameraDeath->follow = engine::Ref<engine::Transform>(target);
  virtualCameraDeath->gameObject().SetActive(true);
  DeathSaturation();
}

void CameraEffects::DeathSaturation() {
  if (!_colorAdjustments) {
    ReportSceneError(*this, "CameraEffects", "has no post-processing volume to grey");
    return;
  }
  engine::Ref<engine::PostProcessVolume> volume = _colorAdjustments;
  scene()
      .tweens()
      .To([volume] { return volume ? volume->saturation : 0.0f; },
          [volume](float s) {
            if (volume) volume->saturation = s;
          },
          -100.0f, 0.8f)
      .SetEase(engine::Ease::OutQuad)
      .SetLink(volume->lifeToken());
}

}  // namespace game
