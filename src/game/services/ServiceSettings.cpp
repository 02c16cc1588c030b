/*
 * Loads the service settings from a JSON file and checks them, giving back either a filled set or
 * one error text. LoadFile reads the bytes and hands them to Parse, which walks the two nested
 * objects through JsonReader. The enabled switch is read before the identifiers because it decides
 * how strictly they are checked.
 */
#include "game/services/ServiceSettings.h"

#include <cstdio>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/data/JsonReader.h"

namespace game {
namespace {

// A required identifier: present, a text and not empty.
std::string Identifier(engine::JsonReader& r, std::string_view key) {
  if (!r.Has(key)) {
    r.Fail(key, "a non-empty text", nullptr);
    return {};
  }
  std::string value = r.String(key, "");
  if (value.empty() && r.ok()) {  // a wrong kind was reported by String already
    // An empty text reaches this point. It is wrapped as JSON so the failure can carry the value
    // found, while a missing key has none and passes nullptr.
    const nlohmann::json found = value;
    r.Fail(key, "a non-empty text", &found);
  }
  return value;
}

}  // namespace

std::filesystem::path ServiceSettings::DefaultPath() {
  return std::filesystem::path(WHIRL_ASSET_DIR) / "settings" / "services.json";
}

ServiceSettingsResult ServiceSettings::LoadFile(const std::filesystem::path& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return {std::nullopt, fmt::format("{}: cannot be read (missing or not a file)", path.string())};
  std::string text;
  char chunk[4096];
  // A 5000-byte file typically arrives as 4096 and then 904 bytes; the loop ends when fread
  // returns 0.
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, got);
  std::fclose(in);
  return Parse(text, path.string());
}

ServiceSettingsResult ServiceSettings::Parse(const std::string& text, const std::string& fileLabel) {
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, bad JSON comes back as a discarded value, so this test must come before
  // the reader is built on it.
  if (root.is_discarded()) return {std::nullopt, fmt::format("{}: not valid JSON", fileLabel)};
  engine::JsonReader r(fileLabel, root);
  ServiceSettings s;
  if (r.ok()) {
    r.Int("format", 1, 1, 1);
    s.enabled = r.Bool("enabled", false);
    engine::JsonReader analytics = r.Object("analytics", s.enabled);
    engine::JsonReader social = r.Object("social", s.enabled);
    // Switched off, the identifiers may be left out; any that are given must still be texts.
    if (s.enabled) {
      s.analyticsGameKey = Identifier(analytics, "gameKey");
      s.analyticsSecretKey = Identifier(analytics, "secretKey");
      s.socialAppId = Identifier(social, "appId");
      s.socialClientToken = Identifier(social, "clientToken");
    } else {
      s.analyticsGameKey = analytics.String("gameKey", "");
      s.analyticsSecretKey = analytics.String("secretKey", "");
      s.socialAppId = social.String("appId", "");
      s.socialClientToken = social.String("clientToken", "");
    }
    analytics.Finish();
    social.Finish();
    r.Finish();
  }
  if (!r.ok()) return {std::nullopt, r.error()};
  return {s, {}};
}

}  // namespace game
