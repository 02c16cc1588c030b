#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class GameObject;

/// The game's three-level log. Lines go to spdlog (stderr) and to every listener, so tests can
/// capture them and the event log can record them verbatim.
class Log {
 public:
  enum class Level { Info, Warning, Error };
  using Listener = std::function<void(Level, std::string_view text)>;

  static void Info(std::string_view text, const GameObject* context = nullptr);
  static void Warning(std::string_view text, const GameObject* context = nullptr);
  static void Error(std::string_view text, const GameObject* context = nullptr);
  static void Write(Level level, std::string_view text, const GameObject* context = nullptr);

  /// Adds a listener; returns an id for RemoveListener. Listeners run in the order added.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);

  /// Console output on or off (headless runs and tests may silence it; listeners still run).
  static void SetConsoleEnabled(bool enabled);
  static bool ConsoleEnabled();

  static const char* LevelName(Level level);
};

}  // namespace engine
