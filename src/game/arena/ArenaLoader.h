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
  /// How far a file is judged. Every file is read and validated in full; the playability check
  /// bakes a navigation mesh of its own, a second bake at start-up, so the page leaves it out for
  /// the arena inside its own package, which the native tests load with every check.
  enum class Checks { All, NoPlayability };
  /// Reads and parses `path`; with `bytes`, also hands back the file's bytes as read (what a
  /// replay's arena hash is taken of).
  static ArenaLoadResult LoadFile(const std::filesystem::path& path, std::string* bytes = nullptr,
                                  Checks checks = Checks::All);
  /// Parses text already read; `fileLabel` names it in messages.
  static ArenaLoadResult Parse(const std::string& text, const std::string& fileLabel, Checks checks = Checks::All);
  static ArenaLoadResult FromJson(const nlohmann::json& root, const std::string& fileLabel, Checks checks = Checks::All);
  /// The arena the game ships with.
  static std::filesystem::path DefaultArenaPath();
};

}  // namespace game
