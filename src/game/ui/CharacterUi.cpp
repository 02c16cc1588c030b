/*
 * Keeps a character's floating bar in step with it. Init ties the two together and subscribes to
 * the character's events; from then on LateUpdate copies position and scale and refreshes health,
 * level and XP. Number labels go through ShowLabel, which rebuilds a string only when its key
 * changes. The character is held by Ref and checked before use, so either side may be destroyed
 * first.
 */
#include "game/ui/CharacterUi.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/characters/Character.h"

namespace game {

void CharacterUi::Init(Character& character) {
  // Set before SetupPlayerName runs below, which reads the name through it.
  _character = engine::Ref<Character>(&character);
  character.SetCharacterUi(&gameObject());
  character.OnNameChanged.Subscribe([this] { SetupPlayerName(); }, lifeToken());
  _healthSubscription = character.OnTakeDamage().Subscribe([this] { UpdateHealth(); }, lifeToken());
  _maxLevelSubscription = character.LevelData().OnMaxLevelReached.Subscribe([this] { HandleMaxLevelReached(); }, lifeToken());
  // The bar starts out inactive.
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
  // Repeats what the damage event does, so health changes that raise no such event show up too.
  UpdateHealth();
  UpdateLevelUI();
  UpdateXpUI();
}

void CharacterUi::UpdateHealth() {
  if (Character* c = _character.Get()) UpdateHealthFrom(c->GetHealthData(), c->lifeToken());
}

// `key` must capture everything `make` puts in the text, or a stale label stays up. `built` forces
// the first build even when the key equals the label's initial one. The last comparison avoids
// rewriting equal text, yet restores the label if something else changed it.
template <class Make>
void CharacterUi::ShowLabel(engine::Text* text, Label& label, std::uint64_t key, Make make) {
  if (!text) return;
  // The bar refreshes every frame; its numbers change a few times a match.
  if (!label.built || key != label.key) {
    label.text = make();
    label.key = key;
    label.built = true;
  }
  if (text->text != label.text) text->text = label.text;
}

void CharacterUi::UpdateLevelUI() {
  Character* c = _character.Get();
  if (!c) return;
  const int level = c->LevelData().Level();
  ShowLabel(levelText.Get(), _levelLabel, static_cast<std::uint32_t>(level), [level] { return "Lvl " + std::to_string(level); });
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
  // 30 of 120 fills a quarter; when nothing more is needed the bar is full, which also avoids
  // dividing by zero.
  if (xpBar) xpBar->SetValue(needed > 0 ? static_cast<float>(current) / static_cast<float>(needed) : 1.0f);
  // Both numbers in one key (each an int), so a change of either rebuilds the label.
  const std::uint64_t key = std::uint64_t{static_cast<std::uint32_t>(current)} << 32 | static_cast<std::uint32_t>(needed);
  ShowLabel(xpText.Get(), _xpLabel, key,
            [current, needed] { return std::to_string(current) + "/" + std::to_string(needed); });
}

void CharacterUi::OnDestroy() {
  // If the character went first, its events went with it and there is nothing to unsubscribe from.
  if (Character* c = _character.Get()) {
    c->OnTakeDamage().Unsubscribe(_healthSubscription);
    c->LevelData().OnMaxLevelReached.Unsubscribe(_maxLevelSubscription);
  }
}

}  // namespace game
