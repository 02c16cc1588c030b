#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "game/arena/ArenaData.h"

namespace game {

/// The outcome of reading an arena file: the data, or one message naming the file, the JSON
/// path, what was expected and what was found.
struct ArenaLoadResult {
  std::optional<ArenaData> data;
  std::string error;
  [[nodiscard]] bool ok() const { return data.has_value(); }
};

/// Reads and validates arena files. Unknown keys are errors too, so typos surface.
class ArenaLoader {
 public:
  static ArenaLoadResult LoadFile(const std::filesystem::path& path);
  /// Parses text already read; `fileLabel` names it in messages.
  static ArenaLoadResult Parse(const std::string& text, const std::string& fileLabel);
  static ArenaLoadResult FromJson(const nlohmann::json& root, const std::string& fileLabel);
  /// The arena the game ships with.
  static std::filesystem::path DefaultArenaPath();
};

}  // namespace game
