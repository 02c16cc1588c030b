#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace game {

class LeaderboardElement;

/// The live ranking of the living characters by experience. Every frame it re-sorts
/// GameManager.characters (stable, highest first) and lays its rows out in that order.
/// Place it on an object that becomes active once the match starts, so names are final.
class LeaderboardUI : public engine::Component {
 public:
  engine::Template rankRowPrefab;
  engine::Ref<engine::Transform> contentParent;

  void Start() override;
  void Update() override { UpdateLeaderboard(); }
  void UpdateLeaderboard();
  void RemoveCharacterFromLeaderboard(const std::string& characterName);
  [[nodiscard]] const std::vector<engine::Ref<LeaderboardElement>>& rows() const { return rankRows; }

 private:
  std::vector<engine::Ref<LeaderboardElement>> rankRows;
};

}  // namespace game
