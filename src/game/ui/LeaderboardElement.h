#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

/// One row of the leaderboard: rank and name, sword size, a background coloured for the hero.
class LeaderboardElement : public engine::Component {
 public:
  engine::Ref<engine::Text> characterNameText;
  engine::Ref<engine::Text> sizeText;
  float startSize = 10.0f;
  float endSize = 60.0f;
  engine::Ref<engine::Image> bgImage;
  std::vector<glm::vec4> colors{{0.1f, 0.12f, 0.2f, 0.6f}, {0.95f, 0.6f, 0.1f, 0.85f}};

  /// Ties the row to `characterName` (exact match), shows the plain name and colours the
  /// background: colors[1] for the hero, colors[0] for a rival.
  void Init(const std::string& characterName, bool isPlayer);
  /// Shows " {rank}. {name}" and the size for `progress` (clamped to [0, 1] here), e.g. "35.0cm".
  void UpdateUi(int rank, float progress);
  [[nodiscard]] const std::string& CharacterName() const { return _characterName; }
  /// Size in centimetres from the last UpdateUi.
  [[nodiscard]] float currentSize() const { return _currentSize; }

  /// `size` with one decimal and the device's decimal separator (the numeric locale): "12.5".
  static std::string FormatSize(float size);
  /// `size` with one decimal and `decimalPoint` between the whole and the tenths: "12,5".
  static std::string FormatSize(float size, std::string_view decimalPoint);

 private:
  float _currentSize = 0.0f;
  std::string _characterName;
  // What UpdateUi last wrote, so an unchanged row is not formatted again.
  bool _shown = false;
  int _shownRank = 0;
  float _shownSize = 0.0f;
  std::string _nameShown;
  std::string _sizeShown;
};

}  // namespace game
