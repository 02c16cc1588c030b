#include "game/ui/CharacterUi.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/characters/Character.h"

namespace game {

void CharacterUi::Init(Character& character) {
  _character = engine::Ref<Character>(&character);
  character.SetCharacterUi(&gameObject());
  character.OnNameChanged.Subscribe([this] { SetupPlayerName(); }, lifeToken());
  _healthSubscription = character.OnTakeDamage().Subscribe([this] { UpdateHealth(); }, lifeToken());
  _maxLevelSubscription = character.LevelData().OnMaxLevelReached.Subscribe([this] { HandleMaxLevelReached(); }, lifeToken());
  gameObject().SetActive(false);
  SetupPlayerName();
}

void CharacterUi::SetupPlayerName() {
  if (Character* c = _character.Get(); c && playerNameText) playerNameText->text = c->characterName;
}

void CharacterUi::LateUpdate() {
  Character* c = _character.Get();
  if (!c) return;
  transform().SetPosition(c->transform().position());
  transform().SetLocalScale(c->transform().localScale() - glm::vec3(1.0f));
  UpdateHealth();
  UpdateLevelUI();
  UpdateXpUI();
}

void CharacterUi::UpdateHealth() {
  if (Character* c = _character.Get()) UpdateHealthFrom(c->GetHealthData(), c->lifeToken());
}

void CharacterUi::UpdateLevelUI() {
  if (Character* c = _character.Get(); c && levelText) levelText->text = "Lvl " + std::to_string(c->LevelData().Level());
}

void CharacterUi::UpdateXpUI() {
  Character* c = _character.Get();
  if (!c) return;
  if (_isMaxLevel) {
    if (xpBar) xpBar->SetValue(1.0f);
    if (xpText) xpText->text = "MAX";
    return;
  }
  const CharacterLevelData& level = c->LevelData();
  const int current = level.XpCurrentLevel();
  const int needed = level.XpToNextLevel();
  if (xpBar) xpBar->SetValue(needed > 0 ? static_cast<float>(current) / static_cast<float>(needed) : 1.0f);
  if (xpText) xpText->text = std::to_string(current) + "/" + std::to_string(needed);
}

void CharacterUi::OnDestroy() {
  if (Character* c = _character.Get()) {
    c->OnTakeDamage().Unsubscribe(_healthSubscription);
    c->LevelData().OnMaxLevelReached.Unsubscribe(_maxLevelSubscription);
  }
}

}  // namespace game
