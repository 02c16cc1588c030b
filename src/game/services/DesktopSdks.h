#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "game/services/AnalyticsSdk.h"
#include "game/services/SocialSdk.h"

namespace game {

struct ServiceSettings;

/// The desktop stand-ins for the phone SDKs: each call becomes one line of a local file, so a
/// desktop run shows what a phone would report. Lines read "<UTC time> <sdk> <call> <details>".
class SdkEventFile {
 public:
  explicit SdkEventFile(std::filesystem::path file) : _file(std::move(file)) {}
  /// Appends `line` (the time is put in front), creating the folder first. A file that cannot
  /// be written is reported once as a warning; the game carries on.
  void Append(std::string_view line);
  [[nodiscard]] const std::filesystem::path& file() const { return _file; }

  /// The file next to the preferences file: `$XDG_DATA_HOME/whirl-arena/sdk-events.log` for
  /// the default preferences.
  static std::filesystem::path NextTo(const std::filesystem::path& preferencesFile);

 private:
  std::filesystem::path _file;
  bool _warned = false;
};

/// Analytics that writes "analytics initialize game_key=<key>".
class DesktopAnalyticsSdk final : public AnalyticsSdk {
 public:
  DesktopAnalyticsSdk(std::shared_ptr<SdkEventFile> file, std::string gameKey)
      : _file(std::move(file)), _gameKey(std::move(gameKey)) {}
  void Initialize() override;

 private:
  std::shared_ptr<SdkEventFile> _file;
  std::string _gameKey;
};

/// A social network that starts at once: Init writes "social init app_id=<id>", becomes
/// initialised and runs the callback before returning; ActivateApp writes
/// "social activate_app app_id=<id>" (and nothing before Init).
class DesktopSocialSdk final : public SocialSdk {
 public:
  DesktopSocialSdk(std::shared_ptr<SdkEventFile> file, std::string appId)
      : _file(std::move(file)), _appId(std::move(appId)) {}
  void Init(InitCallback onInitComplete) override;
  [[nodiscard]] bool IsInitialized() const override { return _initialized; }
  void ActivateApp() override;

 private:
  std::shared_ptr<SdkEventFile> _file;
  std::string _appId;
  bool _initialized = false;
};

/// Installs the desktop SDKs writing to `eventFile` when `settings` switch the services on,
/// and the null SDKs otherwise.
void InstallDesktopSdks(const ServiceSettings& settings, const std::filesystem::path& eventFile);

}  // namespace game
