#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/core/MatchOutcome.h"

namespace engine {
class Button;
class Image;
class Scene;
class Text;
class UIRect;
}  // namespace engine

namespace game {

class UIManager;

/// What the outcome screen says: the title, why the match ended, and the hero's numbers.
struct OutcomeSummary {
  std::string title;   ///< "VICTORY!", "DEFEATED" or "TIME UP".
  std::string reason;  ///< "Last one standing", "Time up: you ranked #3", "Cut down by Alex", ...
  int rank = 0;        ///< 1 for the winner; the place among the fighters otherwise.
  int fighters = 0;    ///< Fighters that started the match.
  int kills = 0;
  int xp = 0;
  int level = 1;
  int coinsDelta = 0;
  int coinsAfter = 0;
};

/// The entrance and the content of the win and lose panels. The verdict shows its panel at
/// once (UIManager); this keeps it invisible while the death plays out (slow motion, the cut,
/// the grey-out), then fades and scales it in, hides the match HUD (leaderboard, joystick),
/// the overhead bars and the off-screen arrows under it, fills in the result and counts the coins up to the new
/// balance. Everything runs on real time, so slow motion does not stretch it.
class OutcomePanel : public engine::Component {
 public:
  static const char* TypeName() { return "OutcomePanel"; }

  /// Adds the outcome content to `ui`'s panels and the component to the screen canvas. Call at
  /// the end of the arena's build, so every object built before keeps its instance number.
  static OutcomePanel& Build(engine::Scene& scene, UIManager& ui);

  float entranceDelay = 1.0f;     ///< Real seconds from the outcome until the panel starts to enter.
  float entranceDuration = 0.35f;  ///< Real seconds of the fade and scale-in.
  float coinCountDuration = 0.8f;  ///< Real seconds the earned coins take to count up.

  engine::Ref<engine::GameObject> matchHud;  ///< Hidden when the panel enters.
  engine::Ref<engine::Text> hudCoins;        ///< The HUD's balance, counted up with the panel's.
  engine::Ref<engine::GameObject> worldBars;  ///< The overhead bars and numbers: hidden when the panel enters.

  struct Content {
    engine::Ref<engine::GameObject> panel;
    engine::Ref<engine::Text> title, reason, rank, kills, xp, coins;
    std::vector<engine::Ref<engine::Button>> buttons;  ///< Pressable only once the panel is in.
    engine::Ref<engine::Button> watchAgain;  ///< Plays the match just ended again (the app's, not the match's).
  };
  Content panels[2];  ///< 0: lose, 1: win (as UIManager.conditionPanels).

  /// Heard by the app when WATCH AGAIN is pressed: the match is not told (nothing in it changes);
  /// the window or page plays its replay and comes back here.
  engine::Event<> OnWatchAgain;

  void Awake() override;
  void Update() override;

  /// 0 while the panel waits for the death to play, rising to 1 as it enters.
  [[nodiscard]] float visibility() const { return _visibility; }
  /// True once the entrance has started (the HUD and arrows are hidden).
  [[nodiscard]] bool entered() const { return _entered; }
  /// The content shown, once there was an outcome.
  [[nodiscard]] const OutcomeSummary& summary() const { return _summary; }

  /// The texts of an outcome (pure).
  static std::string TitleText(bool won, OutcomeReason reason);
  static std::string ReasonText(const OutcomeSummary& s, bool won, OutcomeReason reason, const std::string& deathCause,
                                const std::string& killerName);

 private:
  struct Styled {
    engine::Ref<engine::UIRect> rect;
    glm::vec2 size{0.0f}, offset{0.0f};
    engine::Ref<engine::Image> image;
    float imageAlpha = 1.0f;
    engine::Ref<engine::Text> text;
    float textAlpha = 1.0f, fontSize = 0.0f;
  };

  void OnOutcome(const OutcomeRecord& outcome);
  void BeginEntrance();
  void Apply(float visibility);
  void ShowCoins(float progress);

  std::vector<Styled> _styled;
  int _shown = -1;  ///< Index of the panel on screen, -1 before the outcome.
  float _sinceOutcome = 0.0f;
  float _visibility = 1.0f;
  bool _entered = false;
  OutcomeSummary _summary;
  std::string _deathCause;  ///< The hero's death cause, if the hero died.
  std::string _killerName;
  int _fightersAtStart = 0;
};

}  // namespace game
