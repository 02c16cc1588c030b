#include "game/ui/HealthBar.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/combat/HealthData.h"

namespace game {
namespace {

engine::TweenHandle GlideTo(engine::TweenManager& tweens, const engine::Ref<engine::Slider>& slider, float fraction, float seconds,
             const std::string& id, const engine::LifeToken& link) {
  if (!slider) return {};
  engine::Ref<engine::Slider> target = slider;
  auto tween = tweens.To([target] { return target ? target->value() : 0.0f; },
                         [target](float v) {
                           if (target) target->SetValue(v);
                         },
                         fraction, seconds);
  tween.SetId(id).SetLink(link);
  return tween;
}

}  // namespace

std::string HealthBar::TweenId() const { return "HW" + std::to_string(gameObject().GetInstanceID()); }

void HealthBar::UpdateHealthFrom(const HealthData& health, const engine::LifeToken& ownerToken) {
  engine::TweenManager& tweens = scene().tweens();
  const std::string id = TweenId();
  tweens.Kill(id, false);
  const float fraction = static_cast<float>(health.CurrentHealth) / static_cast<float>(health.MaxHealth);
  engine::TweenHandle red = GlideTo(tweens, healthBar, fraction, 0.3f, id, lifeToken());
  engine::WeakLifeToken owner = ownerToken;
  const HealthData* record = &health;
  engine::Ref<engine::GameObject> self(&gameObject());
  red.OnComplete([owner, record, self] {
    if (!owner.expired() && record->CurrentHealth <= 0 && self) self->SetActive(false);
  });
  if (healthText) healthText->text = std::to_string(health.CurrentHealth) + "/" + std::to_string(health.MaxHealth);
  GlideTo(tweens, healthBarWhite, fraction, 0.5f, id, lifeToken());
}

}  // namespace game
