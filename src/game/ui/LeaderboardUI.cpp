#include "game/ui/LeaderboardUI.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/ui/LeaderboardElement.h"

namespace game {
namespace {
float Progress(Character& c) { return c.LevelData().XpProgressToLastLevel(); }
}  // namespace

void LeaderboardUI::Start() {
  GameManager& gm = GameManager::Instance();
  for (auto& ref : gm.characters) {
    Character* c = ref.Get();
    if (!c || !rankRowPrefab || !contentParent) continue;
    engine::GameObject& row = scene().Instantiate(rankRowPrefab, contentParent->position(), glm::quat(1, 0, 0, 0), contentParent.Get());
    auto* element = row.GetComponent<LeaderboardElement>();
    if (!element) continue;
    element->Init(c->characterName, c->isPlayer);
    rankRows.emplace_back(element);
    engine::Ref<Character> who(c);
    c->OnDeath.Subscribe(
        [this, who] {
          if (who) RemoveCharacterFromLeaderboard(who->characterName);
        },
        lifeToken());
  }
  UpdateLeaderboard();
}

void LeaderboardUI::UpdateLeaderboard() {
  GameManager& gm = GameManager::Instance();
  std::vector<engine::Ref<Character>> sorted;
  sorted.reserve(gm.characters.size());
  for (auto& c : gm.characters) {
    if (c) sorted.push_back(c);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const engine::Ref<Character>& a, const engine::Ref<Character>& b) { return Progress(*a) > Progress(*b); });
  gm.characters = sorted;

  auto rowOf = [this](const std::string& name) -> LeaderboardElement* {
    for (auto& r : rankRows) {
      if (r && r->CharacterName() == name) return r.Get();
    }
    return nullptr;
  };
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // A character with no row (registered late or renamed) is skipped rather than crashing.
    LeaderboardElement* row = rowOf(sorted[i]->characterName);
    if (!row) continue;
    row->UpdateUi(static_cast<int>(i) + 1, Progress(*sorted[i]));
    row->transform().SetSiblingIndex(static_cast<int>(i));
  }
  auto indexOf = [&sorted](const std::string& name) {
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      if (sorted[i]->characterName == name) return i;
    }
    return sorted.size();
  };
  std::erase_if(rankRows, [](const engine::Ref<LeaderboardElement>& r) { return !r; });
  std::stable_sort(rankRows.begin(), rankRows.end(), [&](const auto& a, const auto& b) {
    return indexOf(a->CharacterName()) < indexOf(b->CharacterName());
  });
}

void LeaderboardUI::RemoveCharacterFromLeaderboard(const std::string& characterName) {
  auto it = std::find_if(rankRows.begin(), rankRows.end(),
                         [&](const engine::Ref<LeaderboardElement>& r) { return r && r->CharacterName() == characterName; });
  if (it == rankRows.end()) return;
  engine::GameObject& row = (*it)->gameObject();
  rankRows.erase(it);
  // Gone from the screen in this frame; the object itself goes at the end of it.
  row.SetActive(false);
  row.transform().SetParent(nullptr, false);
  scene().Destroy(row);
}

}  // namespace game
