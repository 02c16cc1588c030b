/*
 * Shows a mob's health and level above it: Init binds the mob, damage events and physics steps
 * refresh the bar, and OnDestroy unsubscribes if the mob still exists.
 */
#include "game/ui/MobUi.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/mobs/Mob.h"

namespace game {

void MobUi::Init(Mob& mob) {
  _mob = engine::Ref<Mob>(&mob);
  gameObject().SetActive(false);
  mob.SetMobUi(&gameObject());
  _healthSubscription = mob.OnTakeDamage().Subscribe([this] { UpdateHealth(); }, lifeToken());
  UpdateLevelUI();
}

void MobUi::UpdateHealth() {
  if (Mob* m = _mob.Get()) UpdateHealthFrom(m->GetHealthData(), m->lifeToken());
}

void MobUi::UpdateLevelUI() {
  if (Mob* m = _mob.Get(); m && levelText) levelText->text = "Lvl " + std::to_string(m->LevelData().Level());
}

void MobUi::FixedUpdate() {
  Mob* m = _mob.Get();
  if (!m) return;
  transform().SetPosition(m->transform().position());
  // Polling here also catches health changes that raise no damage event.
  UpdateHealth();
}

void MobUi::OnDestroy() {
  if (Mob* m = _mob.Get()) m->OnTakeDamage().Unsubscribe(_healthSubscription);
}

}  // namespace game
