/*
 * Writes a damage number's text, then lets game-time tweens of one shared length lift the object,
 * fade its text and finally destroy it.
 */
#include "game/ui/DamageUi.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Text.h"

namespace game {

void DamageUi::Init(int damage) {
  if (damageText) damageText->text = std::to_string(damage);
}

void FloatingNumber::Start() {
  // The callbacks hold a Ref instead of `this`, so one that runs after the object is gone finds an
  // empty handle and does nothing.
  engine::Ref<engine::Transform> self(&transform());
  const glm::vec3 end = transform().position() + glm::vec3(0.0f, rise, 0.0f);
  auto& tweens = scene().tweens();
  tweens.To([self] { return self ? self->position() : glm::vec3(0.0f); },
            [self](glm::vec3 p) {
              if (self) self->SetPosition(p);
            },
            end, lifetime)
      .SetEase(engine::Ease::OutCubic)
      .SetLink(lifeToken());
  if (text) {
    engine::Ref<engine::Text> label = text;
    tweens.To([label] { return label ? label->color.a : 0.0f; },
              [label](float a) {
                if (label) label->color.a = a;
              },
              0.0f, lifetime)
        .SetEase(engine::Ease::InQuad)
        .SetLink(lifeToken());
  }
  engine::Ref<engine::GameObject> object(&gameObject());
  // Same delay as the glides, so the object goes as its alpha reaches 0.
  tweens.DelayedCall(lifetime, [object] {
    if (object) object->scene().Destroy(*object);
  }).SetLink(lifeToken());
}

}  // namespace game
