#include "game/ui/LeaderboardUI.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/core/MatchEvents.h"
#include "game/ui/LeaderboardElement.h"
#include "game/ui/LeaderboardFit.h"

namespace game {
namespace {
float Progress(Character& c) { return c.LevelData().XpProgressToLastLevel(); }
}  // namespace

void LeaderboardUI::Start() {
  _match = engine::Ref<GameManager>(&GameManager::In(scene()));
  GameManager& gm = *_match;
  for (auto& ref : gm.characters) {
    Character* c = ref.Get();
    if (!c || !rankRowPrefab || !contentParent) continue;
    engine::GameObject& row = scene().Instantiate(rankRowPrefab, contentParent->position(), glm::quat(1, 0, 0, 0), contentParent.Get());
    auto* element = row.GetComponent<LeaderboardElement>();
    if (!element) continue;
    element->Init(c->characterName, c->isPlayer);
    rankRows.emplace_back(element);
    _ranked.push_back(c);
  }
  if (contentParent) LeaderboardFit::Apply(*contentParent);
  // A fighter with a row loses it when it dies.
  scene().GetSystem<MatchEvents>().OnFighterDied.Subscribe(
      [this](const FighterDied& died) {
        if (std::find(_ranked.begin(), _ranked.end(), &died.who) != _ranked.end())
          RemoveCharacterFromLeaderboard(died.who.characterName);
      },
      lifeToken());
  UpdateLeaderboard();
}

void LeaderboardUI::UpdateLeaderboard() {
  if (!_match) return;  // before the first frame there is no row to sort
  GameManager& gm = *_match;
  // Each fighter's progress is read once, not once per comparison; both lists keep their
  // storage from frame to frame. The registry is handed the whole list back (an unchanged
  // order is no change to it).
  std::vector<std::pair<float, const engine::Ref<Character>*>>& byProgress = _byProgress;
  byProgress.clear();
  for (auto& c : gm.characters) {
    if (c) byProgress.emplace_back(Progress(*c), &c);
  }
  std::stable_sort(byProgress.begin(), byProgress.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<engine::Ref<Character>>& sorted = _sorted;
  sorted.clear();
  for (const auto& entry : byProgress) sorted.push_back(*entry.second);
  byProgress.clear();  // it points into the registry, which the next line replaces
  gm.characters = sorted;

  // This runs every frame for every fighter: names are looked up once each, not per comparison.
  // Both maps keep the first entry of a name, as a search from the front would find it.
  std::unordered_map<std::string_view, LeaderboardElement*> rowByName;
  rowByName.reserve(rankRows.size());
  for (auto& r : rankRows) {
    if (r) rowByName.emplace(r->CharacterName(), r.Get());
  }
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // A character with no row (registered late or renamed) is skipped rather than crashing.
    auto found = rowByName.find(sorted[i]->characterName);
    if (found == rowByName.end()) continue;
    LeaderboardElement* row = found->second;
    row->UpdateUi(static_cast<int>(i) + 1, Progress(*sorted[i]));
    row->transform().SetSiblingIndex(static_cast<int>(i));
  }
  std::unordered_map<std::string_view, std::size_t> rankByName;
  rankByName.reserve(sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) rankByName.emplace(sorted[i]->characterName, i);
  std::erase_if(rankRows, [](const engine::Ref<LeaderboardElement>& r) { return !r; });
  std::vector<std::pair<std::size_t, engine::Ref<LeaderboardElement>>> keyed;
  keyed.reserve(rankRows.size());
  for (auto& r : rankRows) {
    auto found = rankByName.find(r->CharacterName());
    keyed.emplace_back(found == rankByName.end() ? sorted.size() : found->second, std::move(r));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) rankRows[i] = std::move(keyed[i].second);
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
