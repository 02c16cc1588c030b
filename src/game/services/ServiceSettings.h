#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace game {

struct ServiceSettingsResult;

/// How the outside services are set up: one switch for both SDKs and their application
/// identifiers. Read from a settings file so no key lives in the code.
struct ServiceSettings {
  bool enabled = false;  ///< False: neither SDK is started and nothing is reported.
  std::string analyticsGameKey;
  std::string analyticsSecretKey;
  std::string socialAppId;
  std::string socialClientToken;

  /// The settings the game ships with (`settings/services.json` in the assets).
  static std::filesystem::path DefaultPath();
  /// Reads and validates a settings file; never throws.
  static ServiceSettingsResult LoadFile(const std::filesystem::path& path);
  /// Parses text already read; `fileLabel` names it in messages. Unknown keys are errors, and
  /// with the switch on every identifier must be a non-empty text.
  static ServiceSettingsResult Parse(const std::string& text, const std::string& fileLabel);
};

/// The settings, or one message naming the file, the JSON path, what was expected and found.
struct ServiceSettingsResult {
  std::optional<ServiceSettings> settings;
  std::string error;
  [[nodiscard]] bool ok() const { return settings.has_value(); }
};

}  // namespace game
