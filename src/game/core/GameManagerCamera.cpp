// The game manager's camera and screen effects: zoom with growth, shake, slow motion, death camera.
#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/VirtualCamera.h"
#include "engine/tween/TweenManager.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"

namespace game {

void GameManager::Start() {
  _virtualCameraGameplayTransposers.clear();
  _virtualCameraGameplayTransposers.push_back(virtualCameraGameplay);
  // The slots have fixed meanings: 0 is the live camera, 1 the near zoom and 2 the far zoom. A
  // missing zoom camera becomes an empty Ref, so there are still three entries and SetCameraZoom
  // can index them.
  for (std::size_t i = 0; i < 2; ++i)
    _virtualCameraGameplayTransposers.push_back(i < virtualCameraGameplayZooms.size() ? virtualCameraGameplayZooms[i]
                                                                                       : engine::Ref<engine::VirtualCamera>());
  colorAdjustments = postProcessVolume;
}

void GameManager::Update() { SetCameraZoom(); }

void GameManager::SetCameraZoom() {
  // Does nothing until Start has filled the three slots.
  if (_virtualCameraGameplayTransposers.size() < 3) return;
  engine::VirtualCamera* live = _virtualCameraGameplayTransposers[0].Get();
  engine::VirtualCamera* nearCam = _virtualCameraGameplayTransposers[1].Get();
  engine::VirtualCamera* farCam = _virtualCameraGameplayTransposers[2].Get();
  Character* hero = player.Get();
  // The handles are resolved again each frame, since a camera or the hero may go away during the
  // match; the view then keeps its last offset.
  if (!live || !nearCam || !farCam || !hero) return;
  const glm::vec3 nearOffset = nearCam->followOffset;
  const glm::vec3 farOffset = farCam->followOffset;
  const CharacterLevelData& level = hero->LevelData();
  const int last = level.LastLevelXpRequirement();
  // A table whose last entry is 0 has nothing to grow towards: the camera stays far.
  const float t = last > 0 ? std::clamp(static_cast<float>(level.XpTotal()) / static_cast<float>(last), 0.0f, 1.0f) : 1.0f;
  // With 50 of 200 experience `t` is 0.25, so a near offset of 8 and a far one of 16 give a goal
  // of 10.
  const glm::vec3 goal = nearOffset + (farOffset - nearOffset) * t;
  // The share of the remaining gap closed this frame: a tenth at 0.02 s. Frames longer than 0.2 s
  // are capped at the whole gap, so the offset cannot overshoot the goal.
  const float k = std::clamp(time().deltaTime() * 5.0f, 0.0f, 1.0f);
  live->followOffset = live->followOffset + (goal - live->followOffset) * k;
}

void GameManager::CameraShake() {
  engine::TweenManager& tweens = scene().tweens();
  // The camera test also protects the dereference on the next line.
  if (tweens.IsTweening("CameraShake") || !virtualCameraGameplay) return;
  // Held as a Ref, so both callbacks can notice that the camera has gone while the shake is
  // running.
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

void GameManager::SlowMotion() {
  engine::TweenManager& tweens = scene().tweens();
  if (tweens.IsTweening("SlowMotion")) return;
  engine::Time* clock = &time();
  engine::EventLog* events = &scene().events();
  events->Emit("slow_motion", engine::EventLog::Fields{{"state", "start"}});
  // By default the scale eases from 1 to 0.5 in half a second and back in the next half. The
  // physics step follows it, 0.02 at full speed and 0.01 at half, so the number of physics steps
  // per real second stays the same.
  tweens.To([clock] { return clock->timeScale(); }, [clock](float s) { clock->SetTimeScale(s); }, slowMotionScale, slowMotionDuration)
      .SetEase(engine::Ease::InOutQuad)
      .SetLoops(2, engine::LoopType::Yoyo)
      .SetUpdate(true)
      .SetId("SlowMotion")
      .OnUpdate([clock] { clock->SetFixedDeltaTime(clock->timeScale() * 0.02f); })
      .OnComplete([events] { events->Emit("slow_motion", engine::EventLog::Fields{{"state", "end"}}); })
      .SetLink(lifeToken());
}

void GameManager::SetDeathCamera(engine::Transform* target) {
  // Without a death camera the saturation fade is skipped as well, since it is started at the end
  // of this method.
  if (!virtualCameraDeath) return;
  virtualCameraDeath->lookAt = engine::Ref<engine::Transform>(target);
  // The rig places a camera at its follow offset from the follow target; the death camera
  // keeps its authored offset from the falling half rather than a fixed spot in the arena.
  virtualCameraDeath->follow = engine::Ref<engine::Transform>(target);
  virtualCameraDeath->gameObject().SetActive(true);
  DeathSaturation();
}

void GameManager::DeathSaturation() {
  if (!colorAdjustments) return;
  // The callbacks hold their own Ref to the volume and not the manager, and the link below ties
  // the tween to the volume's life.
  engine::Ref<engine::PostProcessVolume> volume = colorAdjustments;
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
