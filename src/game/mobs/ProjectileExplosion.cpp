#include "game/mobs/ProjectileExplosion.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/tween/TweenManager.h"

namespace game {

void ProjectileExplosion::Awake() {
  // Authored inactive, so this runs when the projectile sets the burst off.
  if (auto* effect = GetComponent<engine::ParticleEffect>()) effect->Play();
  engine::Ref<engine::GameObject> object(&gameObject());
  scene().tweens().DelayedCall(lifetime, [object] {
    if (object) object->scene().Destroy(*object);
  }).SetLink(lifeToken());
}

}  // namespace game
