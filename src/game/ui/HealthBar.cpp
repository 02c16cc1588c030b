#include "game/ui/HealthBar.h"

#include <algorithm>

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
  // One look through the handle per call: these run for every glide every frame.
  auto tween = tweens.To([target] {
                           const engine::Slider* s = target.Get();
                           return s ? s->value() : 0.0f;
                         },
                         [target](float v) {
                           if (engine::Slider* s = target.Get()) s->SetValue(v);
                         },
                         fraction, seconds);
  tween.SetId(id).SetLink(link);
  return tween;
}

}  // namespace

std::string HealthBar::HealthLabel(int current, int max) {
  // A hit larger than what is left drives the health below zero; the bar shows the empty end.
  return std::to_string(std::max(current, 0)) + "/" + std::to_string(max);
}

std::string HealthBar::TweenId() const { return "HW" + std::to_string(gameObject().GetInstanceID()); }

bool HealthBar::Settled(float fraction) const {
  auto at = [fraction](const engine::Ref<engine::Slider>& s) {
    return !s || s->value() == std::clamp(fraction, s->minValue, s->maxValue);
  };
  return _hasTarget && _target == fraction && at(healthBar) && at(healthBarWhite);
}

void HealthBar::UpdateHealthFrom(const HealthData& health, const engine::LifeToken& ownerToken) {
  const float fraction = static_cast<float>(health.CurrentHealth) / static_cast<float>(health.MaxHealth);
  // The overhead bars refresh every frame. Once both fills rest on the fraction they were sent
  // to, fresh glides would only hold them there: keep the running ones (their completion can
  // hide nothing while the owner lives) instead of making new tweens each frame.
  if (health.CurrentHealth > 0 && Settled(fraction)) {
    ShowHealth(health);
    return;
  }
  if (_hasTarget && _target == fraction && RestartGlides(health, ownerToken)) {
    ShowHealth(health);
    return;
  }
  _hasTarget = true;
  _target = fraction;
  engine::TweenManager& tweens = scene().tweens();
  const std::string id = TweenId();
  tweens.Kill(id, false);
  engine::TweenHandle red = GlideTo(tweens, healthBar, fraction, 0.3f, id, lifeToken());
  _redGlide = red;
  _redSlider = healthBar.Get();
  _glideRecord = &health;
  _glideOwner = ownerToken;
  engine::WeakLifeToken owner = ownerToken;
  const HealthData* record = &health;
  engine::Ref<engine::GameObject> self(&gameObject());
  red.OnComplete([owner, record, self] {
    if (!owner.expired() && record->CurrentHealth <= 0 && self) self->SetActive(false);
  });
  ShowHealth(health);
  _whiteGlide = GlideTo(tweens, healthBarWhite, fraction, 0.5f, id, lifeToken());
  _whiteSlider = healthBarWhite.Get();
}

void HealthBar::ShowHealth(const HealthData& health) {
  engine::Text* text = healthText.Get();
  if (!text) return;
  // Refreshed every frame, changed a few times a match: build the label only when it changes.
  if (_shownLabel.empty() || health.CurrentHealth != _shownCurrent || health.MaxHealth != _shownMax) {
    _shownLabel = HealthLabel(health.CurrentHealth, health.MaxHealth);
    _shownCurrent = health.CurrentHealth;
    _shownMax = health.MaxHealth;
  }
  if (text->text != _shownLabel) text->text = _shownLabel;
}

bool HealthBar::RestartGlides(const HealthData& health, const engine::LifeToken& ownerToken) {
  // Both fills must have their glide running (a missing fill has none: take the long way),
  // and the red one's completion must judge the same owner's record a new one would.
  if (!healthBar || !healthBarWhite || &health != _glideRecord) return false;
  if (healthBar.Get() != _redSlider || healthBarWhite.Get() != _whiteSlider) return false;
  if (_glideOwner.owner_before(ownerToken) || ownerToken.owner_before(_glideOwner)) return false;
  if (!_redGlide.Restart()) return false;  // refused for an ended glide, changing nothing
  // Both run on one manager, so the white one starts over whenever the red one could; if it
  // ever cannot, remaking both is still right.
  return _whiteGlide.Restart();
}

}  // namespace game
