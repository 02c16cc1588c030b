/*
 * Checks how service settings are read from JSON and how the desktop SDKs turn calls into lines of
 * an event file. Parse and LoadFile return a result with either settings or an error text, so the
 * tests look at ok() before they use the settings. InstallDesktopSdks replaces what
 * AnalyticsSdk::Current() and SocialSdk::Current() return, which is state shared between tests. A
 * test that installs SDKs therefore creates a RestoreNullSdks first, and fetches the current SDK
 * after installing.
 */
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/prefs/Preferences.h"
#include "game/services/DesktopSdks.h"
#include "game/services/ServiceSettings.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

// A file that cannot be opened gives an empty list, so a missing log shows up as a wrong line
// count.
std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The values are easy to tell apart, so a search of the event file for "secret" or "client-token"
// finds a leaked credential.
ServiceSettings SwitchedOn() {
  ServiceSettings s;
  s.enabled = true;
  s.analyticsGameKey = "game-key-1";
  s.analyticsSecretKey = "secret-key-1";
  s.socialAppId = "app-id-1";
  s.socialClientToken = "client-token-1";
  return s;
}

// Puts the null SDKs back when a test ends.
struct RestoreNullSdks {
  // A destructor also runs when a failed ASSERT leaves the test early, so the installed SDKs do
  // not carry over into the next test.
  ~RestoreNullSdks() { InstallDesktopSdks(ServiceSettings{}, {}); }
};

TEST(ServiceSettings, ShippedFileSwitchesBothSdksOnWithTheirIdentifiers) {
  auto result = ServiceSettings::LoadFile(ServiceSettings::DefaultPath());
  // Has to stop the test on failure, because the settings are dereferenced right after it.
  ASSERT_TRUE(result.ok()) << result.error;
  // The identifiers are checked for presence, not value, so they can be replaced without changing
  // this test.
  EXPECT_TRUE(result.settings->enabled);
  EXPECT_FALSE(result.settings->analyticsGameKey.empty());
  EXPECT_FALSE(result.settings->analyticsSecretKey.empty());
  EXPECT_FALSE(result.settings->socialAppId.empty());
  EXPECT_FALSE(result.settings->socialClientToken.empty());
}

TEST(ServiceSettings, SwitchedOffNeedsNoIdentifiers) {
  auto result = ServiceSettings::Parse(R"({"enabled": false})", "off.json");
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_FALSE(result.settings->enabled);
  auto silent = ServiceSettings::Parse(R"({})", "empty.json");
  ASSERT_TRUE(silent.ok()) << silent.error;
  EXPECT_FALSE(silent.settings->enabled) << "no switch means no services";
}

TEST(ServiceSettings, BrokenFilesNameTheFileThePathAndTheProblem) {
  // Valid identifier blocks for the inputs whose problem lies elsewhere.
  const std::string ids = R"("analytics": {"gameKey": "g", "secretKey": "s"}, "social": {"appId": "a", "clientToken": "t"})";
  struct Case {
    std::string text;
    std::string message;
  };
  // In the messages $ is the root of the JSON and the rest is the path to the faulty value. An
  // empty gameKey and a gameKey of 5 fail with different texts, one for content and one for type.
  // Unknown keys are refused even when the services are off, as "socail" shows, and key names are
  // case-sensitive, as "gamekey" beside a valid "gameKey" shows.
  const Case cases[] = {
      {"{", "services.json: not valid JSON"},
      {"[1, 2]", "at $: expected an object"},
      {R"({"format": 2})", "at $.format: expected a whole number from 1 to 1"},
      {R"({"enabled": "yes"})", "at $.enabled: expected true or false, found the text \"yes\""},
      {R"({"enabled": true})", "at $.analytics: expected an object, found nothing"},
      {R"({"enabled": true, "analytics": {"gameKey": "g", "secretKey": "s"}, "social": {"appId": "a"}})",
       "at $.social.clientToken: expected a non-empty text, found nothing"},
      {R"({"enabled": true, "analytics": {"gameKey": "", "secretKey": "s"}, "social": {"appId": "a", "clientToken": "t"}})",
       "at $.analytics.gameKey: expected a non-empty text, found the text \"\""},
      {R"({"enabled": true, "analytics": {"gameKey": 5, "secretKey": "s"}, "social": {"appId": "a", "clientToken": "t"}})",
       "at $.analytics.gameKey: expected a text, found 5"},
      {R"({"enabled": false, "socail": {}})", "at $: unknown key \"socail\""},
      {"{\"enabled\": true, " + ids + ", \"extra\": 1}", "at $: unknown key \"extra\""},
      {R"({"enabled": true, "analytics": {"gameKey": "g", "secretKey": "s", "gamekey": "x"}, "social": {"appId": "a", "clientToken": "t"}})",
       "at $.analytics: unknown key \"gamekey\""},
  };
  for (const Case& c : cases) {
    auto result = ServiceSettings::Parse(c.text, "services.json");
    EXPECT_FALSE(result.ok()) << c.text;
    // Searches for a part of the text, so other wording may stand around the expected message.
    EXPECT_NE(result.error.find(c.message), std::string::npos) << c.text << "\n  gave: " << result.error;
  }
  // The same identifiers without the extra key are accepted, which shows that the extra key alone
  // caused the refusal above.
  auto good = ServiceSettings::Parse("{\"enabled\": true, " + ids + "}", "services.json");
  ASSERT_TRUE(good.ok()) << good.error;
  EXPECT_EQ(good.settings->analyticsGameKey, "g");
  EXPECT_EQ(good.settings->socialAppId, "a");
}

TEST(ServiceSettings, MissingFileIsReportedNotThrown) {
  auto result = ServiceSettings::LoadFile("/nonexistent/services.json");
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.find("cannot be read"), std::string::npos) << result.error;
}

TEST(DesktopSdks, CallsBecomeTimeStampedLinesWithoutTheSecrets) {
  RestoreNullSdks restore;
  test::TempDir dir;
  // The folder "not-yet" does not exist, so the first logged call must create it along with the
  // file.
  const auto file = dir.path() / "not-yet" / "sdk-events.log";
  InstallDesktopSdks(SwitchedOn(), file);
  auto social = SocialSdk::Current();
  social->ActivateApp();  // before start-up: dropped
  // Neither the installation nor the dropped call may create the file.
  EXPECT_FALSE(std::filesystem::exists(file));
  AnalyticsSdk::Current()->Initialize();
  bool called = false;
  social->Init([&] { called = true; });
  EXPECT_TRUE(called) << "the desktop SDK finishes its start-up at once";
  EXPECT_TRUE(social->IsInitialized());
  social->ActivateApp();

  const std::vector<std::string> lines = Lines(file);
  const std::vector<std::string> calls = {"analytics initialize game_key=game-key-1", "social init app_id=app-id-1",
                                          "social activate_app app_id=app-id-1"};
  // Three lines exactly: the early ActivateApp left no trace, not even later. The loop below also
  // uses the line index on calls, so the sizes must match before it runs.
  ASSERT_EQ(lines.size(), calls.size());
  // The group captures what follows the UTC stamp and its space, so the comparison does not depend
  // on the clock.
  const std::regex stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ (.*)$)");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, stamp)) << lines[i];
    EXPECT_EQ(m[1].str(), calls[i]);
    EXPECT_EQ(lines[i].find("secret"), std::string::npos);
    EXPECT_EQ(lines[i].find("client-token"), std::string::npos);
  }
}

TEST(DesktopSdks, TheSwitchTurnsBothOff) {
  RestoreNullSdks restore;
  test::TempDir dir;
  const auto file = dir.File("sdk-events.log");
  // Keeps valid identifiers, so the switch is the one thing that can silence the SDKs here.
  ServiceSettings off = SwitchedOn();
  off.enabled = false;
  InstallDesktopSdks(off, file);
  AnalyticsSdk::Current()->Initialize();
  bool called = false;
  SocialSdk::Current()->Init([&] { called = true; });
  SocialSdk::Current()->ActivateApp();
  // When switched off, Init does not run its callback, so work placed in that callback does not
  // happen.
  EXPECT_FALSE(called);
  EXPECT_FALSE(SocialSdk::Current()->IsInitialized());
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(DesktopSdks, EventFileSitsNextToThePreferencesInTheDataFolder) {
  test::TempDir dir;
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied into a string because setenv may invalidate the pointer from getenv. An empty optional
  // records that the variable was unset, which is not the same as set to empty text.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  // Evaluated while the variable points at the temporary folder. The old value is put back before
  // the checks, so a failure cannot leave the environment changed.
  const auto file = SdkEventFile::NextTo(engine::Preferences::DefaultPath());
  if (saved) {
    ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
  EXPECT_EQ(file, dir.path() / "whirl-arena" / "sdk-events.log");
  // The folder is kept and just the file name is replaced, and this folder need not exist.
  EXPECT_EQ(SdkEventFile::NextTo("/some/where/prefs.sqlite3"), std::filesystem::path("/some/where/sdk-events.log"));
}

}  // namespace
}  // namespace game
