#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace game {

class Character;
class GameManager;
class LeaderboardElement;

/// The live ranking of the living characters by experience. Every frame it re-sorts
/// GameManager.characters (stable, highest first) and lays its rows out in that order.
/// Place it on an object that becomes active once the match starts, so names are final.
class LeaderboardUI : public engine::Component {
 public:
  engine::Template rankRowPrefab;                ///< The row to copy; carries a LeaderboardElement.
  engine::Ref<engine::Transform> contentParent;  ///< Parent of the rows; their order is the ranking.

  /// One row per character registered now, each removed when its character dies.
  void Start() override;
  void Update() override { UpdateLeaderboard(); }
  /// Re-sorts GameManager.characters by progress (stable, highest first) and redraws the rows
  /// in that order; a character without a row of its name is skipped.
  void UpdateLeaderboard();
  /// Drops the first row of that name at once (no row: nothing happens).
  void RemoveCharacterFromLeaderboard(const std::string& characterName);
  /// The rows in ranking order as of the last update.
  [[nodiscard]] const std::vector<engine::Ref<LeaderboardElement>>& rows() const { return rankRows; }

 private:
  std::vector<engine::Ref<LeaderboardElement>> rankRows;
  engine::Ref<GameManager> _match;
  // Scratch for the ranking each frame.
  std::vector<std::pair<float, const engine::Ref<Character>*>> _byProgress;
  std::vector<engine::Ref<Character>> _sorted;
  std::vector<const Character*> _ranked;  ///< Fighters given a row at the first frame.  ///< Whose registry is ranked; found at the first frame.
};

}  // namespace game
