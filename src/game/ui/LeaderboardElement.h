#pragma once

#include <string>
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

  void Init(const std::string& characterName, bool isPlayer);
  void UpdateUi(int rank, float progress);
  [[nodiscard]] const std::string& CharacterName() const { return _characterName; }
  [[nodiscard]] float currentSize() const { return _currentSize; }

  /// "{0:F1}" with the device's decimal separator.
  static std::string FormatSize(float size);

 private:
  float _currentSize = 0.0f;
  std::string _characterName;
};

}  // namespace game
