/*
 * Turns analytics and social calls into timestamped lines in a local text file, and picks between
 * these logging SDKs and the null ones from the settings. InstallDesktopSdks gives both SDKs the
 * same SdkEventFile, and their calls end in Append. ActivateApp writes nothing until Init has run.
 */
#include "game/services/DesktopSdks.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "game/services/ServiceSettings.h"

namespace game {

std::filesystem::path SdkEventFile::NextTo(const std::filesystem::path& preferencesFile) {
  return preferencesFile.parent_path() / "sdk-events.log";
}

void SdkEventFile::Append(std::string_view line) {
  std::error_code ec;
  // A bare file name has no folder to create. A failure here does not throw; it shows when the
  // file cannot be opened.
  if (_file.has_parent_path()) std::filesystem::create_directories(_file.parent_path(), ec);
  bool written = false;
  if (std::FILE* out = std::fopen(_file.c_str(), "ab")) {
    // Only this log reads the wall clock: it stands in for a service that stamps its calls.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0) stamp[0] = '\0';
    const std::string entry = fmt::format("{} {}\n", stamp, line);
    written = std::fwrite(entry.data(), 1, entry.size(), out) == entry.size();
    // fclose stands first so the file is closed even after a short write. Closing also flushes the
    // buffer, so a full disk may show only here.
    written = std::fclose(out) == 0 && written;
  }
  if (!written && !_warned) {
    _warned = true;
    engine::Log::Warning("SDK event file " + _file.string() + " cannot be written; SDK calls are not recorded");
  }
}

void DesktopAnalyticsSdk::Initialize() {
  if (_file) _file->Append("analytics initialize game_key=" + _gameKey);
}

void DesktopSocialSdk::Init(InitCallback onInitComplete) {
  if (_file) _file->Append("social init app_id=" + _appId);
  // Set before the callback, which may ask IsInitialized or call ActivateApp at once.
  _initialized = true;
  if (onInitComplete) onInitComplete();
}

void DesktopSocialSdk::ActivateApp() {
  if (!_initialized) return;  // as the real SDK, an activation before start-up is dropped
  if (_file) _file->Append("social activate_app app_id=" + _appId);
}

void InstallDesktopSdks(const ServiceSettings& settings, const std::filesystem::path& eventFile) {
  if (!settings.enabled) {
    AnalyticsSdk::Install(nullptr);
    SocialSdk::Install(nullptr);
    return;
  }
  // Sharing the object also shares its _warned flag, so an unwritable file gives one warning, not
  // one per SDK.
  auto file = std::make_shared<SdkEventFile>(eventFile);
  AnalyticsSdk::Install(std::make_shared<DesktopAnalyticsSdk>(file, settings.analyticsGameKey));
  SocialSdk::Install(std::make_shared<DesktopSocialSdk>(file, settings.socialAppId));
}

}  // namespace game
