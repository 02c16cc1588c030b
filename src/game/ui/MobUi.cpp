#include "game/ui/MobUi.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/mobs/Mob.h"
#include "game/ui/HudFactory.h"

namespace game {
namespace {

// The calm badge matches the fighters' gold level tags; the danger one is the HUD's red.
constexpr glm::vec4 kCalmText{0.1f, 0.08f, 0.02f, 1.0f};

}  // namespace

void MobUi::Init(Mob& mob) {
  _mob = engine::Ref<Mob>(&mob);
  gameObject().SetActive(false);
  mob.SetMobUi(&gameObject());
  _healthSubscription = mob.OnTakeDamage().Subscribe([this] { UpdateHealth(); }, lifeToken());
  UpdateLevelUI();
  UpdateDanger();
}

void MobUi::UpdateHealth() {
  if (Mob* m = _mob.Get()) UpdateHealthFrom(m->GetHealthData(), m->lifeToken());
}

void MobUi::UpdateLevelUI() {
  if (Mob* m = _mob.Get(); m && levelText) levelText->text = "Lvl " + std::to_string(m->LevelData().Level());
}

void MobUi::UpdateDanger() {
  Mob* m = _mob.Get();
  if (!m) return;
  // The hero's level is read each step: it grows during the match, the mob's never does.
  const GameManager* gm = m->match();
  Character* hero = gm ? gm->player.Get() : nullptr;
  const bool danger = hero && Outclasses(m->LevelData().Level(), hero->LevelData().Level());
  if (_dangerShown && danger == _danger) return;
  _danger = danger;
  _dangerShown = true;
  if (levelBadge) levelBadge->color = danger ? Palette::Danger : Palette::Accent;
  if (levelText) {
    levelText->color = danger ? Palette::Text : kCalmText;
    levelText->outline = danger;
  }
  if (dangerMark) dangerMark->SetActive(danger);
}

void MobUi::FixedUpdate() {
  Mob* m = _mob.Get();
  if (!m) return;
  transform().SetPosition(m->transform().position());
  UpdateHealth();
  UpdateDanger();
}

void MobUi::OnDestroy() {
  if (Mob* m = _mob.Get()) m->OnTakeDamage().Unsubscribe(_healthSubscription);
}

}  // namespace game
