/*
 * Turns a rank and a progress into the two texts of a row and keeps copies of what it last wrote,
 * so an unchanged frame costs only a few comparisons. Init supplies the name that UpdateUi puts in
 * each label, so it has to run first. The size passes through FormatSize, which swaps in the
 * locale's decimal separator.
 */
#include "game/ui/LeaderboardElement.h"

#include <algorithm>
#include <clocale>

#include <fmt/format.h>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

std::string LeaderboardElement::FormatSize(float size, std::string_view decimalPoint) {
  std::string text = fmt::format("{:.1f}", size);
  // fmt always writes '.', whatever the locale.
  if (const auto dot = text.find('.'); dot != std::string::npos && !decimalPoint.empty()) text.replace(dot, 1, decimalPoint);
  return text;
}

std::string LeaderboardElement::FormatSize(float size) {
  const std::lconv* conv = std::localeconv();
  // Falls back to a dot when the locale gives no separator.
  const char* point = conv && conv->decimal_point && conv->decimal_point[0] != '\0' ? conv->decimal_point : ".";
  return FormatSize(size, point);
}

void LeaderboardElement::Init(const std::string& characterName, bool isPlayer) {
  _characterName = characterName;
  _shown = false;
  if (characterNameText) characterNameText->text = characterName;
  if (bgImage && colors.size() >= 2) bgImage->color = colors[isPlayer ? 1 : 0];
}

void LeaderboardElement::UpdateUi(int rank, float progress) {
  _currentSize = startSize + (endSize - startSize) * std::clamp(progress, 0.0f, 1.0f);
  // The board refreshes every frame; the texts only change with the rank or the size.
  const bool nameKept = !characterNameText || characterNameText->text == _nameShown;
  const bool sizeKept = !sizeText || sizeText->text == _sizeShown;
  // Comparing the texts too means a label overwritten elsewhere is written again, even at the same
  // rank and size.
  if (_shown && rank == _shownRank && _currentSize == _shownSize && nameKept && sizeKept) return;
  _shown = true;
  _shownRank = rank;
  _shownSize = _currentSize;
  _nameShown = fmt::format(" {0}. {1}", rank, _characterName);
  _sizeShown = FormatSize(_currentSize) + "cm";
  if (characterNameText) characterNameText->text = _nameShown;
  if (sizeText) sizeText->text = _sizeShown;
}

}  // namespace game
