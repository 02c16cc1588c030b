#include "game/ui/LeaderboardElement.h"

#include <algorithm>
#include <clocale>
#include <cmath>

#include <fmt/format.h>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

std::string LeaderboardElement::FormatSize(float size) {
  std::string text = fmt::format("{:.1f}", size);
  // fmt always writes '.', so swap in the separator of the device's number format.
  const std::lconv* conv = std::localeconv();
  if (conv && conv->decimal_point && conv->decimal_point[0] != '\0' && std::string(conv->decimal_point) != ".") {
    auto dot = text.find('.');
    if (dot != std::string::npos) text.replace(dot, 1, conv->decimal_point);
  }
  return text;
}

void LeaderboardElement::Init(const std::string& characterName, bool isPlayer) {
  _characterName = characterName;
  if (characterNameText) characterNameText->text = characterName;
  if (bgImage && colors.size() >= 2) bgImage->color = colors[isPlayer ? 1 : 0];
}

void LeaderboardElement::UpdateUi(int rank, float progress) {
  _currentSize = startSize + (endSize - startSize) * std::clamp(progress, 0.0f, 1.0f);
  if (characterNameText) characterNameText->text = fmt::format(" {0}. {1}", rank, _characterName);
  if (sizeText) sizeText->text = FormatSize(_currentSize) + "cm";
}

}  // namespace game
