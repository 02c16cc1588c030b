/*
 * Fills the win or lose panel with the hero's result and plays its entrance on unscaled time.
 * Build adds the texts and the button to the panels UIManager already holds, and Awake listens for
 * the start, the hero's death and the outcome. OnOutcome relies on what the first two stored: it
 * works out the summary, records each widget's look in _styled and makes the panel invisible.
 * Update then runs the delay, the entrance and the coin count in that order. _shown names the
 * panel in use, and while it is -1 Update does nothing.
 */
#include "game/ui/OutcomePanel.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/WaypointIndicator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/core/MatchEvents.h"
#include "game/ui/HudFactory.h"
#include "game/ui/MenuFlow.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

// The pause menu's blue: a second choice beside the green way on.
constexpr glm::vec4 kWatchColor{0.35f, 0.45f, 0.95f, 1.0f};

engine::Text& AddLine(engine::Scene& scene, engine::Transform& parent, const char* name, float y, float size,
                      glm::vec4 color, engine::Text::Align align = engine::Text::Align::Center, float x = 0.0f,
                      float width = 540.0f) {
  // The box is 1.4 times the font size high, so a 36 point line gets 50.4.
  engine::GameObject& go = HudFactory::Widget(scene, parent, name, {0.5f, 1.0f}, {x, y}, {width, size * 1.4f});
  auto& t = go.AddComponent<engine::Text>();
  t.fontSize = size;
  t.color = color;
  t.alignment = align;
  return t;
}

// A row of the result table: the label on the left, its value on the right.
engine::Text& AddRow(engine::Scene& scene, engine::Transform& parent, const char* name, const char* label, float y,
                     float size, glm::vec4 valueColor) {
  // Label and value are two texts under the same name, in boxes 440 wide shifted 20 left and
  // right. Only the value is returned, as the label's text is final here.
  AddLine(scene, parent, name, y, size, {0.75f, 0.78f, 0.9f, 1.0f}, engine::Text::Align::Left, -20.0f, 440.0f).text =
      label;
  return AddLine(scene, parent, name, y, size, valueColor, engine::Text::Align::Right, 20.0f, 440.0f);
}

// Null when the child is missing or has no Text, so callers must check.
engine::Text* FindText(engine::GameObject& panel, const char* child) {
  engine::Transform* t = panel.transform().Find(child);
  return t ? t->gameObject().GetComponent<engine::Text>() : nullptr;
}

}  // namespace

OutcomePanel& OutcomePanel::Build(engine::Scene& scene, UIManager& ui) {
  engine::GameObject* canvas = nullptr;
  if (!ui.conditionPanels.empty() && ui.conditionPanels[0])
    if (engine::Transform* parent = ui.conditionPanels[0]->transform().parent()) canvas = &parent->gameObject();
  engine::GameObject& host = canvas ? *canvas : scene.CreateGameObject("OutcomeScreen");
  auto& screen = host.AddComponent<OutcomePanel>();
  // Copied once, so MenuFlow must already have its matchHud when Build runs; otherwise
  // BeginEntrance has no HUD to hide.
  if (auto* flow = host.GetComponent<MenuFlow>()) screen.matchHud = flow->matchHud;
  screen.hudCoins = ui.coinText;
  if (engine::Transform* bars = ui.worldCanvas.Get()) screen.worldBars = engine::Ref<engine::GameObject>(&bars->gameObject());

  for (std::size_t i = 0; i < 2 && i < ui.conditionPanels.size(); ++i) {
    engine::GameObject* panel = ui.conditionPanels[i].Get();
    // A missing panel leaves its Content empty, which is why later code tests each reference
    // before use.
    if (!panel) continue;
    Content& c = screen.panels[i];
    c.panel = engine::Ref<engine::GameObject>(panel);
    // Taller than the bare verdict: the result table sits between the title and the button.
    if (auto* rect = panel->GetComponent<engine::UIRect>()) rect->size = {620.0f, 880.0f};
    engine::Transform& p = panel->transform();
    if (engine::Text* title = FindText(*panel, "Title")) c.title = engine::Ref<engine::Text>(title);
    const bool won = i == 1;
    c.reason = engine::Ref<engine::Text>(&AddLine(scene, p, "Reason", -200.0f, 34.0f, won ? Palette::Accent : Palette::Text));
    c.rank = engine::Ref<engine::Text>(&AddRow(scene, p, "Rank", "Rank", -290.0f, 36.0f, Palette::Text));
    c.kills = engine::Ref<engine::Text>(&AddRow(scene, p, "Kills", "Kills", -355.0f, 36.0f, Palette::Text));
    c.xp = engine::Ref<engine::Text>(&AddRow(scene, p, "Experience", "Experience", -420.0f, 36.0f, Palette::Xp));
    c.coins = engine::Ref<engine::Text>(&AddRow(scene, p, "Coins", "Coins", -500.0f, 44.0f, Palette::Accent));
    // Above NEXT MATCH, smaller and quieter: the way on stays the obvious press.
    engine::Button& watch = HudFactory::AddTextButton(scene, p, "WatchAgain", "WATCH AGAIN", {0.5f, 0.0f},
                                                      {0, 235.0f}, {330.0f, 86.0f}, kWatchColor, 36.0f);
    c.watchAgain = engine::Ref<engine::Button>(&watch);
    OutcomePanel* self = &screen;
    // The lambda holds a bare pointer to the screen, so the subscription carries that screen's own
    // lifeToken.
    watch.onClick.Subscribe([self] { self->OnWatchAgain.Invoke(); }, screen.lifeToken());
    std::vector<engine::Button*> buttons;
    // Collected after WATCH AGAIN was added, so that button is locked and released together with
    // the panel's others.
    panel->GetComponentsInChildren<engine::Button>(buttons, true);
    for (engine::Button* b : buttons) c.buttons.emplace_back(b);
  }
  return screen;
}

void OutcomePanel::Awake() {
  MatchEvents& events = scene().GetSystem<MatchEvents>();
  events.OnOutcome.Subscribe([this](const OutcomeRecord& outcome) { OnOutcome(outcome); }, lifeToken());
  events.OnFighterDied.Subscribe(
      [this](const FighterDied& died) {
        if (!died.who.isPlayer) return;
        // A std::string cannot take a null pointer, so no cause becomes an empty text. The
        // killer's name is copied, and so does not depend on the killer still existing at the
        // outcome.
        _deathCause = died.cause ? died.cause : "";
        _killerName = died.killer ? died.killer->characterName : "";
      },
      lifeToken());
  GameManager& gm = GameManager::In(scene());
  gm.OnGameStarted.Subscribe([this, &gm] { _fightersAtStart = static_cast<int>(gm.characters.size()); }, lifeToken());
}

// A win is tested first, so a hero who wins on the timer still reads "VICTORY!".
std::string OutcomePanel::TitleText(bool won, OutcomeReason reason) {
  if (won) return "VICTORY!";
  if (reason == OutcomeReason::Timer) return "TIME UP";
  if (reason == OutcomeReason::GaveUp) return "GAVE UP";
  return "DEFEATED";
}

// The match's end reason comes before the win here, so a timer win reads "Time up: you ranked #1".
// The death cause comes before the killer, so a drowned hero's text names the water even when a
// killer is known.
std::string OutcomePanel::ReasonText(const OutcomeSummary& s, bool won, OutcomeReason reason,
                                     const std::string& deathCause, const std::string& killerName) {
  if (reason == OutcomeReason::Timer) return fmt::format("Time up: you ranked #{}", s.rank);
  if (reason == OutcomeReason::GaveUp) return "You left the match";
  if (won) return "Last one standing";
  if (deathCause == "water") return "Drowned in the water";
  if (deathCause == "mob") return "Defeated by a monster";
  if (!killerName.empty()) return "Cut down by " + killerName;
  return "Defeated";
}

void OutcomePanel::OnOutcome(const OutcomeRecord& outcome) {
  GameManager& gm = GameManager::In(scene());
  Character* hero = gm.player.Get();
  OutcomeSummary s;
  s.coinsDelta = outcome.coinsDelta;
  s.coinsAfter = outcome.coinsAfter;
  if (hero) {
    s.kills = hero->kills;
    s.xp = hero->LevelData().XpTotal();
    s.level = hero->LevelData().Level();
  }
  // The place: a fallen hero ranks behind everyone still standing; a hero who lasted ranks by
  // experience among the living, as the timer's verdict does (ties keep the registry's order).
  std::vector<Character*> alive;
  for (auto& c : gm.characters)
    if (c) alive.push_back(c.Get());
  if (!hero || hero->IsDead()) {
    // With three characters still in the list, a fallen hero is placed fourth.
    s.rank = static_cast<int>(alive.size()) + 1;
  } else if (outcome.reason == OutcomeReason::GaveUp) {
    s.rank = static_cast<int>(alive.size());  // a hero who left ranks behind everyone who stayed
  } else if (outcome.won && outcome.reason == OutcomeReason::LastStanding) {
    s.rank = 1;
  } else {
    // Sorted by XpProgressToLastLevel, highest first, while the panel's experience row shows
    // XpTotal; the two need not be the same number.
    std::stable_sort(alive.begin(), alive.end(), [](Character* a, Character* b) {
      return a->LevelData().XpProgressToLastLevel() > b->LevelData().XpProgressToLastLevel();
    });
    const auto at = std::find(alive.begin(), alive.end(), hero);
    // The index counts from 0, so the third in the list gets rank 3. A hero not found there is
    // placed after everyone.
    s.rank = at == alive.end() ? static_cast<int>(alive.size()) + 1 : static_cast<int>(at - alive.begin()) + 1;
  }
  // Keeps the row from reading "#5 of 4" if the count at the start is lower than the place.
  s.fighters = std::max(_fightersAtStart, s.rank);
  s.title = TitleText(outcome.won, outcome.reason);
  // Needs s.rank already set, since the timer's text prints it.
  s.reason = ReasonText(s, outcome.won, outcome.reason, _deathCause, _killerName);
  _summary = s;

  _shown = outcome.won ? 1 : 0;
  Content& c = panels[_shown];
  if (c.title) c.title->text = s.title;
  if (c.reason) c.reason->text = s.reason;
  if (c.rank) c.rank->text = s.fighters > 0 ? fmt::format("#{} of {}", s.rank, s.fighters) : fmt::format("#{}", s.rank);
  if (c.kills) c.kills->text = std::to_string(s.kills);
  if (c.xp) c.xp->text = fmt::format("{} (Lvl {})", s.xp, s.level);
  // Works only after _shown is set. Progress 0 puts the HUD back to the balance before the payout.
  ShowCoins(0.0f);

  // Remember every widget's own look once, then hold the panel invisible and unpressable.
  _styled.clear();
  if (engine::GameObject* panel = c.panel.Get()) {
    std::vector<engine::UIRect*> rects;
    panel->GetComponentsInChildren<engine::UIRect>(rects, true);
    for (engine::UIRect* r : rects) {
      // A widget without an image or a text keeps that reference empty, and Apply skips it.
      Styled st;
      st.rect = engine::Ref<engine::UIRect>(r);
      st.size = r->size;
      st.offset = r->anchoredPosition;
      if (auto* img = r->gameObject().GetComponent<engine::Image>()) {
        st.image = engine::Ref<engine::Image>(img);
        st.imageAlpha = img->color.a;
      }
      if (auto* txt = r->gameObject().GetComponent<engine::Text>()) {
        st.text = engine::Ref<engine::Text>(txt);
        st.textAlpha = txt->color.a;
        st.fontSize = txt->fontSize;
      }
      _styled.push_back(st);
    }
  }
  for (auto& b : c.buttons)
    if (b) b->interactable = false;
  _sinceOutcome = 0.0f;
  _entered = false;
  // Must follow the recording above: Apply writes into the same widgets, and their own sizes and
  // alphas would be lost.
  Apply(0.0f);
}

void OutcomePanel::BeginEntrance() {
  _entered = true;
  if (matchHud) matchHud->SetActive(false);
  // The bars keep their colour over the grey-out and show through the panel: the result is
  // what the screen is about now.
  if (worldBars) worldBars->SetActive(false);
  // Disables the arrows that exist at this moment; one made later is not touched.
  for (engine::WaypointIndicator* arrow : scene().FindObjectsOfType<engine::WaypointIndicator>())
    arrow->SetEnabled(false);
  // Buttons answer from the first moment of the entrance, not from the end of the fade.
  for (auto& b : panels[_shown].buttons)
    if (b) b->interactable = true;
}

void OutcomePanel::Update() {
  if (_shown < 0) return;
  const float total = entranceDelay + entranceDuration + coinCountDuration;
  // Tested before the time is added, so the frame that passes the total (2.15 seconds by default)
  // still runs to the end and leaves the scale, fade and coins at their final values.
  if (_sinceOutcome > total) return;
  _sinceOutcome += time().unscaledDeltaTime();
  if (_sinceOutcome < entranceDelay) return;
  if (!_entered) BeginEntrance();
  // A duration of zero jumps straight to the end instead of dividing by zero; the coin count below
  // does the same.
  const float t = entranceDuration > 0.0f ? std::min(1.0f, (_sinceOutcome - entranceDelay) / entranceDuration) : 1.0f;
  Apply(t);
  // Counting waits for the entrance to finish. With the defaults, 1.75 seconds after the outcome
  // gives (1.75 - 1 - 0.35) / 0.8 = 0.5, half of the coins.
  const float coins = coinCountDuration > 0.0f
                          ? std::clamp((_sinceOutcome - entranceDelay - entranceDuration) / coinCountDuration, 0.0f, 1.0f)
                          : 1.0f;
  ShowCoins(coins);
}

void OutcomePanel::Apply(float visibility) {
  _visibility = visibility;
  // Out-back scale: from 85% it overshoots a little and settles at full size.
  const float u = visibility - 1.0f;
  const float back = 1.70158f;
  // Gives 0 at visibility 0 and 1 at visibility 1, with a peak of about 1.1 near 0.58. The scale
  // therefore goes from 0.85 up to about 1.015 and back to 1.
  const float eased = 1.0f + (back + 1.0f) * u * u * u + back * u * u;
  const float scale = 0.85f + 0.15f * eased;
  for (Styled& st : _styled) {
    if (st.rect) {
      // Always worked out from the recorded look, never from the current one, so repeated calls do
      // not pile up. Positions shrink with the sizes, which keeps the layout's proportions.
      st.rect->size = st.size * scale;
      st.rect->anchoredPosition = st.offset * scale;
    }
    if (st.image) st.image->color.a = st.imageAlpha * visibility;
    if (st.text) {
      st.text->color.a = st.textAlpha * visibility;
      st.text->fontSize = st.fontSize * scale;
    }
  }
}

void OutcomePanel::ShowCoins(float progress) {
  if (_shown < 0) return;
  Content& c = panels[_shown];
  if (!c.coins) return;
  // With 25 earned and 125 after, halfway gives 12.5, rounded to 13: the panel shows "+13  (113)"
  // and the HUD 113. At progress 1 the sum is exactly coinsAfter.
  const int earned = static_cast<int>(std::lround(static_cast<double>(_summary.coinsDelta) * progress));
  const int before = _summary.coinsAfter - _summary.coinsDelta;
  c.coins->text = fmt::format("+{}  ({})", earned, before + earned);
  // The match has already paid (the HUD heard it), but the corner shows the old balance until
  // the panel's count reaches it, so the two never disagree on screen.
  if (hudCoins) hudCoins->text = std::to_string(before + earned);
}

}  // namespace game
