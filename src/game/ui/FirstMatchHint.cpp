/*
 * Builds a small text panel, hidden at first, and runs it through a hold and then a fade. Build
 * makes the widgets and hands their references to the component; Start decides whether this match
 * shows them, at once or when the game starts. From then on the panel's active flag drives Update:
 * it counts time and steering until an end condition sets _fading, then lowers the alpha to zero
 * and hides the panel.
 */
#include "game/ui/FirstMatchHint.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/ui/HudFactory.h"
#include "game/ui/UIManager.h"

namespace game {

FirstMatchHint& FirstMatchHint::Build(engine::Scene& scene, UIManager& ui) {
  engine::Transform* canvas = ui.damageVignette ? ui.damageVignette->transform().parent() : nullptr;
  engine::GameObject& root = HudFactory::OverlayOverVignette(scene, ui, "FirstMatchHint");
  auto& hint = root.AddComponent<FirstMatchHint>();
  // With no canvas the component has no panel, so visible() stays false and Update does nothing.
  if (!canvas) return hint;
  // Under the hero, above the joystick's place in portrait.
  engine::GameObject& panel = HudFactory::Widget(scene, root.transform(), "Panel", {0.5f, 0.5f}, {0, -170.0f}, {580.0f, 176.0f});
  hint.background = engine::Ref<engine::Image>(&HudFactory::AddImageTo(panel, Palette::Panel));
  float y = 52.0f;
  for (const char* line : kLines) {
    engine::GameObject& text = HudFactory::Widget(scene, panel.transform(), "Line", {0.5f, 0.5f}, {0, y}, {560.0f, 50.0f});
    hint.lines.emplace_back(&HudFactory::AddTextTo(text, line, 36.0f, Palette::Text));
    y -= 52.0f;
  }
  panel.SetActive(false);
  hint.panel = engine::Ref<engine::GameObject>(&panel);
  return hint;
}

void FirstMatchHint::Start() {
  // Taken before any fade, since SetAlpha overwrites the colour's alpha and scales from this
  // value.
  if (background) _backgroundAlpha = background->color.a;
  GameManager& gm = GameManager::Instance();
  // Only a first match: LevelCounter counts the matches the player has finished.
  if (gm.levelCounter() != 0) return;
  if (gm.isGameStarted) {
    Show();
  } else {
    gm.OnGameStarted.Subscribe([this] { Show(); }, lifeToken());
  }
}

void FirstMatchHint::Show() {
  if (_shown) return;
  _shown = true;
  _elapsed = 0.0f;
  _steered = 0.0f;
  SetAlpha(1.0f);
  if (panel) panel->SetActive(true);
}

bool FirstMatchHint::visible() const { return panel && panel->activeSelf(); }

void FirstMatchHint::Update() {
  if (!visible()) return;
  const float dt = time().deltaTime();
  _elapsed += dt;
  if (!_fading) {
    // The stick the hero walks by this frame: the player's own steering, not a push.
    const Character* hero = GameManager::Instance().player.Get();
    // Steering time adds up across pauses; letting go of the stick does not reset it.
    if (hero && glm::length(hero->input.stick) > 0.1f) _steered += dt;
    const bool over = GameManager::Instance().currentGameState != GameManager::GameState::Gameplay;
    // With the defaults, steering from the start reaches 0.6 s early but the hint holds until 3.5
    // s; without steering it holds until 7 s.
    _fading = over || _elapsed >= holdSeconds || (_steered >= steerSeconds && _elapsed >= leastSeconds);
    return;
  }
  _fade += dt;
  // A fade time of zero or less gives alpha 0 at once, avoiding the division.
  const float alpha = fadeSeconds > 0.0f ? 1.0f - std::clamp(_fade / fadeSeconds, 0.0f, 1.0f) : 0.0f;
  SetAlpha(alpha);
  if (alpha <= 0.0f && panel) panel->SetActive(false);
}

void FirstMatchHint::SetAlpha(float alpha) {
  if (background) background->color.a = _backgroundAlpha * alpha;
  for (auto& line : lines) {
    if (line) line->color.a = alpha;
  }
}

}  // namespace game
