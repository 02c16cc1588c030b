#include "game/ui/UIManager.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/prefs/Preferences.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiPresses.h"
#include "game/characters/Character.h"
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
namespace {

std::string CardKey(int index) { return fmt::format("CharacterUnlocked_{0}", index); }

}  // namespace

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

GameManager& UIManager::Match() const {
  // Looked up on first use, not at creation: a HUD may wake before the scene's manager.
  if (!_match) _match = engine::Ref<GameManager>(&GameManager::Instance());
  return *_match;
}

void UIManager::SubscribeToMatch() {
  MatchEvents& events = scene().GetSystem<MatchEvents>();
  events.OnCharacterCreated.Subscribe([this](Character& character) { SpawnCharacterUi(character); }, lifeToken());
  events.OnMobReady.Subscribe([this](Mob& mob) { SpawnMobUi(mob); }, lifeToken());
  events.OnPropCreated.Subscribe([this](SliceableObject& prop) { SpawnSliceableUi(prop); }, lifeToken());
  events.OnHitLanded.Subscribe(
      [this](const HitLanded& hit) {
        SpawnDamageUi(hit.victim, hit.amount);
        if (hit.victimKind == HitVictimKind::Hero) DamageVignette();
      },
      lifeToken());
  events.OnCoinsChanged.Subscribe([this](int) { UpdateCoinText(); }, lifeToken());
  events.OnOutcome.Subscribe([this](const OutcomeRecord& outcome) { ShowOutcomePanel(outcome); }, lifeToken());
}

void UIManager::Update() {
  // The HUD runs before the fighters each frame: the hero moves by this frame's stick.
  const GameManager& gm = Match();
  if (Character* hero = gm.player.Get()) {
    const engine::Joystick* stick = joystick.Get();
    hero->input.stick = stick ? glm::vec2(stick->Horizontal(), stick->Vertical()) : glm::vec2(0.0f);
  }
  if (!openCharacterButton) return;
  openCharacterButton->interactable = gm.coin >= gm.coinCharUnlockAmount && AnyCardLocked();
  if (!openCharacterButton->interactable) _unlockConfirm.Cancel();
  _unlockConfirm.Update(time().realtime());
}

bool UIManager::AnyCardLocked() const {
  return std::find(unlockedCharacters.begin(), unlockedCharacters.end(), false) != unlockedCharacters.end();
}

void UIManager::UpdateCoinText() {
  if (coinText) coinText->text = std::to_string(Match().coin);
}

void UIManager::InitWorldBars() {
  // The arena's bars and numbers wait for the match: on the menu they only clutter the hero
  // and show through its panels. Only the canvas is switched off, so every bar keeps running.
  engine::Canvas* canvas = worldCanvas ? worldCanvas->gameObject().GetComponent<engine::Canvas>() : nullptr;
  if (!canvas || Match().isGameStarted) return;
  canvas->SetEnabled(false);
  Match().OnGameStarted.Subscribe(
      [bars = engine::Ref<engine::Canvas>(canvas)] {
        if (bars) bars->SetEnabled(true);
      },
      lifeToken());
}

// --- Match timer ------------------------------------------------------------------------

void UIManager::InitTimer() {
  currentTime = static_cast<float>(countdownSeconds);
  UpdateTimerDisplay();
  // The menu shows the full time; the countdown starts with the match, so time spent picking
  // a name or a hero never shortens (or cancels) the match's time limit.
  Match().OnGameStarted.Subscribe([this] {
    if (!_countdownStarted) {
      _countdownStarted = true;
      StartCoroutine(StartCountdown());
    }
  }, lifeToken());
}

engine::Routine UIManager::StartCountdown() {
  while (currentTime > 0.0f) {
    co_await engine::WaitForSeconds{1.0f};
    // The clock stops at the outcome: the outcome screen keeps the time the match ended at.
    if (Match().outcome()) co_return;
    currentTime -= 1.0f;
    UpdateTimerDisplay();
  }
  currentTime = 0.0f;
  UpdateTimerDisplay();
  engine::Log::Info("Countdown Complete!");

  GameManager& gm = Match();
  std::vector<engine::Ref<Character>> ranking;
  for (auto& c : gm.characters) {
    if (c) ranking.push_back(c);
  }
  if (ranking.empty()) co_return;  // the match has already ended: nobody is left to rank
  std::stable_sort(ranking.begin(), ranking.end(), [](const engine::Ref<Character>& a, const engine::Ref<Character>& b) {
    return a->LevelData().XpProgressToLastLevel() > b->LevelData().XpProgressToLastLevel();
  });
  if (ranking.front() == gm.player) {
    Win(OutcomeReason::Timer);
  } else {
    Lose(OutcomeReason::Timer);
  }
}

void UIManager::UpdateTimerDisplay() {
  const int minutes = static_cast<int>(std::floor(currentTime / 60.0f));
  const int seconds = static_cast<int>(std::floor(std::fmod(currentTime, 60.0f)));
  if (timerText) timerText->text = fmt::format("{0:02}:{1:02}", minutes, seconds);
}

// --- Outcome ------------------------------------------------------------------------------

void UIManager::Win(OutcomeReason reason) { Match().EndMatch(true, reason); }
void UIManager::Lose(OutcomeReason reason) { Match().EndMatch(false, reason); }

const std::optional<OutcomeRecord>& UIManager::outcome() const { return Match().outcome(); }

void UIManager::ShowOutcomePanel(const OutcomeRecord& outcome) {
  const std::size_t panel = outcome.won ? 1 : 0;
  if (panel < conditionPanels.size() && conditionPanels[panel]) conditionPanels[panel]->SetActive(true);
}

void UIManager::NextLevel() { scene().engine().LoadScene(1); }

// --- Bars, numbers, vignette -----------------------------------------------------------

namespace {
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
  _vignetteRestAlpha = image.color.a;
  engine::Ref<engine::Image> target(&image);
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
  auto& prefs = scene().engine().preferences();
  std::string name = prefs.HasKey("PlayerName") ? prefs.GetString("PlayerName", defaultPlayerName) : defaultPlayerName;
  if (nameText) nameText->text = name;
  if (nameInputField) nameInputField->SetTextWithoutNotify(name);
  if (Character* hero = Match().player.Get()) hero->characterName = name;
}

void UIManager::SavePlayerName() {
  if (!nameInputField) {
    ReportSceneError(*this, "UIManager", "has no name field: nothing to save");
    return;
  }
  const std::string name = nameInputField->text();
  if (name.empty()) return;
  auto& prefs = scene().engine().preferences();
  prefs.SetString("PlayerName", name);
  prefs.Save();
  if (nameText) nameText->text = name;
  Character* hero = Match().player.Get();
  if (hero) hero->characterName = name;
  engine::Log::Info("Player name saved as: " + name);
  if (hero) hero->OnNameChanged.Invoke();
}

// --- Hero cards ---------------------------------------------------------------------------

void UIManager::LoadCharacterStates() {
  auto& prefs = scene().engine().preferences();
  unlockedCharacters.assign(characters.size(), false);
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const int fallback = i == 0 ? 1 : 0;
    unlockedCharacters[i] = prefs.GetInt(CardKey(static_cast<int>(i)), fallback) == 1;
  }
}

void UIManager::SaveCharacterStates() {
  auto& prefs = scene().engine().preferences();
  for (std::size_t i = 0; i < unlockedCharacters.size(); ++i)
    prefs.SetInt(CardKey(static_cast<int>(i)), unlockedCharacters[i] ? 1 : 0);
}

void UIManager::InitCharacterSelection() {
  LoadCharacterStates();
  auto& prefs = scene().engine().preferences();
  if (prefs.HasKey("SelectedCharacterIndex")) {
    selectedCardIndex = prefs.GetInt("SelectedCharacterIndex", 0);
  } else {
    selectedCardIndex = 0;
    if (!unlockedCharacters.empty()) unlockedCharacters[0] = true;
    SaveCharacterStates();
    prefs.SetInt("SelectedCharacterIndex", 0);
    prefs.Save();
  }
  // A stored choice that names a locked or missing card falls back to the first card.
  const bool valid = selectedCardIndex >= 0 && static_cast<std::size_t>(selectedCardIndex) < unlockedCharacters.size() &&
                     unlockedCharacters[static_cast<std::size_t>(selectedCardIndex)];
  if (!valid && !unlockedCharacters.empty()) {
    engine::Log::Warning("Stored card " + std::to_string(selectedCardIndex) + " is not available; using card 0.");
    selectedCardIndex = 0;
    unlockedCharacters[0] = true;
    prefs.SetInt("SelectedCharacterIndex", 0);
    SaveCharacterStates();
    prefs.Save();
  }
  if (openCharacterButton) {
    _unlockConfirm.Attach(*openCharacterButton);
    openCharacterButton->onClick.Subscribe([this] { PressUnlock(); }, lifeToken());
    // A press that lands anywhere but on the asking button takes the question back.
    scene().GetSystem<engine::UiPresses>().OnPress.Subscribe(
        [this](engine::Component* widget) {
          if (widget != openCharacterButton.Get()) _unlockConfirm.Cancel();
        },
        lifeToken());
  }
  UpdateScrollViewWithAnimations(selectedCardIndex);
  if (scrollViewContentCharacter) CardReveal::Centre(*scrollViewContentCharacter, selectedCardIndex);  // in view
  if (!AnyCardLocked() && openCharacterButton) openCharacterButton->interactable = false;
}

void UIManager::PressUnlock() {
  if (_unlockConfirm.Press(time().realtime())) OpenRandomCharacter();
}

void UIManager::OpenRandomCharacter() {
  if (!AnyCardLocked()) {
    engine::Log::Warning("All characters are already unlocked!");
    return;
  }
  const int count = static_cast<int>(unlockedCharacters.size());
  int index = random().Range(0, count);
  while (unlockedCharacters[static_cast<std::size_t>(index)]) index = random().Range(0, count);
  unlockedCharacters[static_cast<std::size_t>(index)] = true;
  SaveCharacterStates();
  UpdateScrollViewWithAnimations(index);
  if (scrollViewContentCharacter) CardReveal::Play(*scrollViewContentCharacter, index);  // it may be off to the side
  if (!AnyCardLocked() && openCharacterButton) openCharacterButton->interactable = false;
  GameManager& gm = Match();
  gm.UpdateCoin(-gm.coinCharUnlockAmount);
  scene().events().Emit("card", engine::EventLog::Fields{{"action", "unlocked"}, {"index", index}, {"coins_after", gm.coin}});
  // Coins and card reach the file together, at once: a phone may close the page any moment, and
  // a purchase that comes back unbought (or coins spent on nothing) is lost progress.
  scene().engine().preferences().Save();
}

void UIManager::SelectCard(int index) {
  selectedCardIndex = index;
  auto& prefs = scene().engine().preferences();
  prefs.SetInt("SelectedCharacterIndex", index);
  prefs.Save();
  GameManager& gm = Match();
  if (Character* hero = gm.player.Get()) hero->ChangeVisual(index);
  engine::Log::Info(fmt::format("Selected Card Index: {0}", index));
  UpdateScrollViewWithAnimations(index);
  scene().events().Emit("card", engine::EventLog::Fields{{"action", "selected"}, {"index", index}, {"coins_after", gm.coin}});
}

void UIManager::HighlightCard(engine::GameObject& card) {
  if (engine::Transform* highlight = card.transform().GetChild(0)) highlight->gameObject().SetActive(true);
}

void UIManager::UpdateScrollViewWithAnimations(int unlockedIndex) {
  if (!scrollViewContentCharacter) {
    ReportSceneError(*this, "UIManager", "has no card row to fill");
    return;
  }
  engine::Transform& content = *scrollViewContentCharacter;
  // Old cards leave the row at once (their destruction completes at the end of the frame).
  std::vector<engine::Transform*> old = content.children();
  for (engine::Transform* child : old) {
    child->SetParent(nullptr, false);
    child->gameObject().SetActive(false);
    scene().Destroy(child->gameObject());
  }
  engine::GameObject* remembered = nullptr;
  int unlockedCount = 0;
  for (std::size_t i = 0; i < unlockedCharacters.size(); ++i) {
    const int index = static_cast<int>(i);
    if (unlockedCharacters[i] && i < characterCardPrefabs.size() && characterCardPrefabs[i]) {
      engine::GameObject& card = scene().Instantiate(characterCardPrefabs[i], content.position(), glm::quat(1, 0, 0, 0), &content);
      if (auto* ui = card.GetComponent<CharacterCardUI>()) ui->Init(characters[i].Get());
      if (index == selectedCardIndex) HighlightCard(card);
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
    propertyCountText->text = fmt::format("{0}/{1}", unlockedCount, unlockedCharacters.size());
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
