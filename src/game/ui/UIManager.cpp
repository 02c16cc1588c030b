/*
 * Shows the match on the HUD and passes the player's presses back to it. Awake subscribes to the
 * scene's MatchEvents and then fills each part from the match's present state; from there on,
 * events drive the texts, bars, panels and cards, while Update only looks after the unlock button.
 * Presses travel the other way: they set fields in the scene's PlayerCommands, and the screen
 * changes when the match answers with an event. A choice of card, for example, goes from
 * SelectCard to the record and comes back through CardChosen, which rebuilds the row.
 */
#include "game/ui/UIManager.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiPresses.h"
#include "game/characters/Character.h"
#include "game/core/CommandRecord.h"
#include "game/core/GameManager.h"
#include "game/core/MatchEvents.h"
#include "game/core/SceneErrors.h"
#include "game/mobs/Mob.h"
#include "game/props/SliceableObject.h"
#include "game/ui/CardReveal.h"
#include "game/ui/CharacterCardUI.h"
#include "game/ui/CharacterUi.h"
#include "game/ui/DamageUi.h"
#include "game/ui/HudFactory.h"
#include "game/ui/MobUi.h"
#include "game/ui/SliceableUi.h"

namespace game {

void UIManager::Awake() {
  SingletonAwake();
  SubscribeToMatch();
  if (coinText) UpdateCoinText();  // the balance was loaded before the HUD listened
  InitTimer();
  InitWorldBars();
  InitPlayerName();
  InitCharacterSelection();
  if (unlockCostText) unlockCostText->text = std::to_string(Match().coinCharUnlockAmount);
}

// Looks the manager up again whenever the cached reference is empty. The result is dereferenced
// without a check, so callers need a scene that has a manager.
GameManager& UIManager::Match() const {
  // Looked up on first use, not at creation: a HUD may wake before the scene's manager.
  if (!_match) _match = engine::Ref<GameManager>(&GameManager::In(scene()));
  return *_match;
}

// Null while a replay fills the record, so each caller tests the pointer and a live press is then
// dropped.
PlayerCommands* UIManager::Commands() const {
  return scene().GetSystem<CommandRecord>().presses();
}

void UIManager::SubscribeToMatch() {
  MatchEvents& events = scene().GetSystem<MatchEvents>();
  events.OnCharacterCreated.Subscribe([this](Character& character) { SpawnCharacterUi(character); }, lifeToken());
  events.OnMobReady.Subscribe([this](Mob& mob) { SpawnMobUi(mob); }, lifeToken());
  events.OnPropCreated.Subscribe([this](SliceableObject& prop) { SpawnSliceableUi(prop); }, lifeToken());
  // Each hit gets a number, whoever was struck, but the screen flashes only when the victim is a
  // hero.
  events.OnHitLanded.Subscribe(
      [this](const HitLanded& hit) {
        SpawnDamageUi(hit.victim, hit.amount);
        if (hit.victimKind == HitVictimKind::Hero) DamageVignette();
      },
      lifeToken());
  // The event's number is ignored and the balance is read from the match, so this path and the
  // first fill in Awake show the same source.
  events.OnCoinsChanged.Subscribe([this](int) { UpdateCoinText(); }, lifeToken());
  events.OnOutcome.Subscribe([this](const OutcomeRecord& outcome) { ShowOutcomePanel(outcome); }, lifeToken());
  events.OnClockChanged.Subscribe([this](float secondsLeft) { UpdateTimerDisplay(secondsLeft); }, lifeToken());
  events.OnCardUnlocked.Subscribe([this](int index) { CardUnlocked(index); }, lifeToken());
  events.OnCardChosen.Subscribe([this](int index) { CardChosen(index); }, lifeToken());
  events.OnPlayerNamed.Subscribe([this](const std::string& name) { PlayerNamed(name); }, lifeToken());
}

void UIManager::Update() {
  if (!openCharacterButton) return;
  const GameManager& gm = Match();
  // The price itself is enough: at a cost of 50, 49 coins leave the button off and 50 turn it on,
  // provided a card is still locked.
  openCharacterButton->interactable = gm.coin >= gm.coinCharUnlockAmount && gm.cards().AnyLocked();
  // A pending question is dropped as soon as the purchase becomes impossible, so it cannot be
  // confirmed later by one press.
  if (!openCharacterButton->interactable) _unlockConfirm.Cancel();
  _unlockConfirm.Update(time().realtime());
}

void UIManager::UpdateCoinText() {
  if (coinText) coinText->text = std::to_string(Match().coin);
}

void UIManager::InitWorldBars() {
  // The arena's bars and numbers wait for the match: on the menu they only clutter the hero
  // and show through its panels. Only the canvas is switched off, so every bar keeps running.
  engine::Canvas* canvas = worldCanvas ? worldCanvas->gameObject().GetComponent<engine::Canvas>() : nullptr;
  // A HUD that wakes in a match already started leaves the canvas on, since it would wait for a
  // start event that has passed.
  if (!canvas || Match().isGameStarted) return;
  canvas->SetEnabled(false);
  Match().OnGameStarted.Subscribe(
      [bars = engine::Ref<engine::Canvas>(canvas)] {
        if (bars) bars->SetEnabled(true);
      },
      lifeToken());
}

// --- Match timer ------------------------------------------------------------------------

void UIManager::InitTimer() { UpdateTimerDisplay(Match().currentTime); }

void UIManager::UpdateTimerDisplay(float secondsLeft) {
  // Both parts round down, so 125.7 seconds reads 02:05 and the last second before zero reads
  // 00:00.
  const int minutes = static_cast<int>(std::floor(secondsLeft / 60.0f));
  const int seconds = static_cast<int>(std::floor(std::fmod(secondsLeft, 60.0f)));
  if (timerText) timerText->text = fmt::format("{0:02}:{1:02}", minutes, seconds);
}

// --- Outcome ------------------------------------------------------------------------------

const std::optional<OutcomeRecord>& UIManager::outcome() const { return Match().outcome(); }

void UIManager::ShowOutcomePanel(const OutcomeRecord& outcome) {
  const std::size_t panel = outcome.won ? 1 : 0;
  // The size check lets a scene provide fewer than two panels; a missing one is simply not shown.
  if (panel < conditionPanels.size() && conditionPanels[panel]) conditionPanels[panel]->SetActive(true);
}

void UIManager::NextLevel() {
  if (PlayerCommands* c = Commands()) c->nextMatch = true;
}

// --- Bars, numbers, vignette -----------------------------------------------------------

namespace {
// Creates a bar under the given canvas and returns its Bar component. Null means that there is no
// prefab or that the prefab lacks the component; in the second case the new object stays in the
// scene without being bound to anything.
template <class Bar>
Bar* SpawnBar(engine::Scene& scene, const engine::Template& prefab, engine::Transform* canvas,
              const glm::vec3& position) {
  if (!prefab) return nullptr;
  engine::GameObject& bar = scene.Instantiate(prefab, position, glm::quat(1, 0, 0, 0), canvas);
  return bar.GetComponent<Bar>();
}
}  // namespace

void UIManager::SpawnCharacterUi(Character& character) {
  if (auto* bar = SpawnBar<CharacterUi>(scene(), characterUiPrefab, worldCanvas.Get(), character.transform().position()))
    bar->Init(character);
}

void UIManager::SpawnMobUi(Mob& mob) {
  if (auto* bar = SpawnBar<MobUi>(scene(), mobUiPrefab, worldCanvas.Get(), mob.transform().position())) bar->Init(mob);
}

void UIManager::SpawnSliceableUi(SliceableObject& sliceableObject) {
  if (auto* bar = SpawnBar<SliceableUi>(scene(), sliceableUiPrefab, worldCanvas.Get(),
                                        sliceableObject.transform().position()))
    bar->Init(sliceableObject);
}

void UIManager::SpawnDamageUi(engine::Transform& damageObject, int damage) {
  // Scatters the numbers so that quick hits on one target do not cover each other: up to 0.3 to
  // either side and 1 to 2.5 above it. Two separate statements fix the order of the draws, which
  // C++ would leave open between constructor arguments, and both are drawn even when there is no
  // prefab.
  const float x = random().Range(-0.3f, 0.3f);
  const float y = random().Range(1.0f, 2.5f);
  if (auto* number = SpawnBar<DamageUi>(scene(), damageUiPrefab, worldCanvas.Get(),
                                        damageObject.position() + glm::vec3(x, y, 0.0f)))
    number->Init(damage);
}

void UIManager::DamageVignette() {
  if (!damageVignette) {
    ReportSceneError(*this, "UIManager", "has no damage vignette");
    return;
  }
  engine::Image& image = *damageVignette;
  if (_vignetteTween.IsActive()) {
    _vignetteTween.Kill(false);
    image.color.a = _vignetteRestAlpha;  // back to rest, so pulses never stack
  }
  // Must follow the reset above. If a second hit came while the alpha stood at 0.3 on its way up
  // from 0, reading it without the reset would make 0.3 the new resting value and leave the screen
  // tinted.
  _vignetteRestAlpha = image.color.a;
  engine::Ref<engine::Image> target(&image);
  // Runs to an alpha of 0.5 in 0.3 seconds and back in another 0.3; the second loop is the way
  // back.
  _vignetteTween = scene()
                       .tweens()
                       .To([target] { return target ? target->color.a : 0.0f; },
                           [target](float a) {
                             if (target) target->color.a = a;
                           },
                           0.5f, 0.3f)
                       .SetEase(engine::Ease::OutQuad)
                       .SetLoops(2, engine::LoopType::Yoyo)
                       .SetLink(image.lifeToken());
}

// --- Player name --------------------------------------------------------------------------

void UIManager::InitPlayerName() {
  const std::string& name = Match().playerName();
  if (nameText) nameText->text = name;
  if (nameInputField) nameInputField->SetTextWithoutNotify(name);
}

void UIManager::SavePlayerName() {
  if (!nameInputField) {
    ReportSceneError(*this, "UIManager", "has no name field: nothing to save");
    return;
  }
  // Only a request: the label keeps the old name until the match answers through PlayerNamed.
  if (PlayerCommands* c = Commands()) c->name = nameInputField->text();
}

void UIManager::PlayerNamed(const std::string& name) {
  if (nameText) nameText->text = name;
  // The field is rewritten only when the accepted name differs from what it holds, and without a
  // notification, so the update is not taken for typing.
  if (nameInputField && nameInputField->text() != name) nameInputField->SetTextWithoutNotify(name);
}

// --- Hero cards ---------------------------------------------------------------------------

const std::vector<bool>& UIManager::unlockedCharacters() const { return Match().cards().unlocked(); }

int UIManager::selectedCardIndex() const { return Match().cards().chosen(); }

void UIManager::InitCharacterSelection() {
  if (openCharacterButton) {
    _unlockConfirm.Attach(*openCharacterButton);
    openCharacterButton->onClick.Subscribe([this] { PressUnlock(); }, lifeToken());
    // A press that lands anywhere but on the asking button takes the question back.
    scene().GetSystem<engine::UiPresses>().OnPress.Subscribe(
        [this](engine::Component* widget) {
          // A press on the unlock button itself is let through, or the second press would cancel
          // the question it is meant to confirm.
          if (widget != openCharacterButton.Get()) _unlockConfirm.Cancel();
        },
        lifeToken());
  }
  const int chosen = selectedCardIndex();
  UpdateScrollViewWithAnimations(chosen);
  if (scrollViewContentCharacter) CardReveal::Centre(*scrollViewContentCharacter, chosen);  // in view
  // Update works this out too, but only once it runs; setting it here keeps the button from
  // starting out usable when there is nothing left to buy.
  if (!Match().cards().AnyLocked() && openCharacterButton) openCharacterButton->interactable = false;
}

void UIManager::PressUnlock() {
  // Press returns false for the press that only asks, so nothing reaches the record until the
  // confirming one.
  if (!_unlockConfirm.Press(time().realtime())) return;
  if (PlayerCommands* c = Commands()) c->unlock = true;
}

void UIManager::CardUnlocked(int index) {
  UpdateScrollViewWithAnimations(index);
  // Has to come after the rebuild, because the cards that stood in the row before it are gone.
  if (scrollViewContentCharacter) CardReveal::Play(*scrollViewContentCharacter, index);  // it may be off to the side
  if (!Match().cards().AnyLocked() && openCharacterButton) openCharacterButton->interactable = false;
}

void UIManager::SelectCard(int index) {
  if (PlayerCommands* c = Commands()) c->chooseCard = index;
}

void UIManager::CardChosen(int index) { UpdateScrollViewWithAnimations(index); }

void UIManager::HighlightCard(engine::GameObject& card) {
  if (engine::Transform* highlight = card.transform().GetChild(0)) highlight->gameObject().SetActive(true);
}

void UIManager::UpdateScrollViewWithAnimations(int unlockedIndex) {
  if (!scrollViewContentCharacter) {
    ReportSceneError(*this, "UIManager", "has no card row to fill");
    return;
  }
  const std::vector<bool>& unlocked = unlockedCharacters();
  const int chosen = selectedCardIndex();
  engine::Transform& content = *scrollViewContentCharacter;
  // Old cards leave the row at once (their destruction completes at the end of the frame).
  std::vector<engine::Transform*> old = content.children();
  // Walks a copy of the child list, since SetParent takes each card out of the row's own list
  // during the loop. Detaching also frees the positions for the new cards, which would otherwise
  // line up behind the old ones until the frame ends.
  for (engine::Transform* child : old) {
    child->SetParent(nullptr, false);
    child->gameObject().SetActive(false);
    scene().Destroy(child->gameObject());
  }
  engine::GameObject* remembered = nullptr;
  int unlockedCount = 0;
  for (std::size_t i = 0; i < unlocked.size(); ++i) {
    const int index = static_cast<int>(i);
    // An unlocked card without a prefab falls through to the empty slot, which keeps the later
    // cards in their places but leaves this one out of the count.
    if (unlocked[i] && i < characterCardPrefabs.size() && characterCardPrefabs[i]) {
      engine::GameObject& card = scene().Instantiate(characterCardPrefabs[i], content.position(), glm::quat(1, 0, 0, 0), &content);
      // The card is initialised even when no character is listed for it; Init then receives null.
      if (auto* ui = card.GetComponent<CharacterCardUI>()) ui->Init(i < characters.size() ? characters[i].Get() : nullptr);
      if (index == chosen) HighlightCard(card);
      // The index is captured by value, so each button keeps the number of its own card after the
      // loop has moved on.
      if (auto* button = card.GetComponentInChildren<engine::Button>())
        button->onClick.Subscribe([this, index] { SelectCard(index); }, lifeToken());
      if (index == unlockedIndex) remembered = &card;
      ++unlockedCount;
    } else if (emptyCardPrefab) {
      engine::GameObject& slot = scene().Instantiate(emptyCardPrefab, content.position(), glm::quat(1, 0, 0, 0), &content);
      HudFactory::ShowLockedPortrait(slot, index);
    }
  }
  if (propertyCountText)
    propertyCountText->text = fmt::format("{0}/{1}", unlockedCount, unlocked.size());
  // Empty when the index belongs to a locked card or lies outside the row; the row is then rebuilt
  // without a pulse.
  if (remembered) {
    engine::Transform* t = &remembered->transform();
    t->SetLocalScale(glm::vec3(1.0f));
    engine::Ref<engine::Transform> target(t);
    scene()
        .tweens()
        .To([target] { return target ? target->localScale() : glm::vec3(1.0f); },
            [target](glm::vec3 s) {
              if (target) target->SetLocalScale(s);
            },
            glm::vec3(1.05f), 0.3f)
        .SetEase(engine::Ease::InOutQuad)
        .SetLoops(2, engine::LoopType::Yoyo)
        .SetLink(remembered->lifeToken());
  }
}

}  // namespace game
