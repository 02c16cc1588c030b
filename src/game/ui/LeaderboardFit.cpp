/*
 * Derives one common height from the first row, then scales each row and its direct children by
 * that row's own ratio to it, overwriting heights in place so a second call cannot grow rows back.
 */
#include "game/ui/LeaderboardFit.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

namespace game {

float LeaderboardFit::RowHeight(int rows, float height, float spacing, float preferred) {
  if (rows <= 0) return 0.0f;
  // Spacing also counts above and below the rows: 4 rows in 230 with spacing 6 leave (230 - 30) /
  // 4 = 50 each.
  const float room = (height - spacing * static_cast<float>(rows + 1)) / static_cast<float>(rows);
  return std::clamp(room, 0.0f, preferred);
}

void LeaderboardFit::Apply(engine::Transform& content) {
  const auto* area = content.gameObject().GetComponent<engine::UIRect>();
  const auto* scroll = content.gameObject().GetComponent<engine::ScrollView>();
  if (!area || content.childCount() == 0) return;
  const auto* first = content.children().front()->gameObject().GetComponent<engine::UIRect>();
  if (!first) return;
  const float spacing = scroll ? scroll->spacing : 0.0f;
  const float height = RowHeight(content.childCount(), area->size.y, spacing, first->size.y);
  for (engine::Transform* row : content.children()) {
    auto* rect = row->gameObject().GetComponent<engine::UIRect>();
    // A zero height would make the ratio below divide by zero.
    if (!rect || rect->size.y <= 0.0f) continue;
    const float k = height / rect->size.y;
    rect->size.y = height;
    for (engine::Transform* part : row->children()) {
      if (auto* r = part->gameObject().GetComponent<engine::UIRect>()) r->size.y *= k;
      if (auto* t = part->gameObject().GetComponent<engine::Text>()) t->fontSize *= k;
    }
  }
}

}  // namespace game
