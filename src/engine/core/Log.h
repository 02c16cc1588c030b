#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class GameObject;

/// The game's three-level log. Every line goes to every listener, so tests can capture them and
/// the event log can record them verbatim. The console (stderr, engine/core/LogConsole.h) shows warnings and errors;
/// info lines are the game's running commentary (each fighter counted in, each sword bound) and
/// reach it only when asked for (`whirl --verbose`), except a notice, which is an info line meant
/// for whoever started the game.
class Log {
 public:
  enum class Level { Info, Warning, Error };
  using Listener = std::function<void(Level, std::string_view text)>;

  static void Info(std::string_view text, const GameObject* context = nullptr);
  static void Warning(std::string_view text, const GameObject* context = nullptr);
  static void Error(std::string_view text, const GameObject* context = nullptr);
  /// An info line to listeners that the console shows at any level ("screenshot saved to ...").
  static void Notice(std::string_view text);
  static void Write(Level level, std::string_view text, const GameObject* context = nullptr);

  /// Adds a listener; returns an id for RemoveListener. Listeners run in the order added.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);

  /// Console output on or off (headless runs and tests may silence it; listeners still run).
  static void SetConsoleEnabled(bool enabled);
  static bool ConsoleEnabled();
  /// The least level the console shows (Warning unless set); listeners hear every level.
  static void SetConsoleLevel(Level least);
  /// Whether a line of this level reaches the console now.
  static bool ConsoleShows(Level level);

  static const char* LevelName(Level level);

 private:
  static void Emit(Level level, std::string_view text, bool notice);
};

}  // namespace engine
