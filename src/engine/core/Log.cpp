/*
 * Sends each log line to the console, if its filter lets it through, and then to all listeners.
 * The public calls funnel into Emit, which works on one process-wide state guarded by a mutex.
 * Settings and listeners may therefore change from any thread.
 */
#include "engine/core/Log.h"

#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/LogConsole.h"

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::pair<int, Log::Listener>> listeners;
  int nextId = 1;
  bool console = true;
  Log::Level consoleLevel = Log::Level::Warning;
};

LogState& State() {
  // Built on first use, so logging works even from another file's static initialiser.
  static LogState state;
  return state;
}

}  // namespace

void Log::Info(std::string_view text, const GameObject* context) { Write(Level::Info, text, context); }
void Log::Warning(std::string_view text, const GameObject* context) { Write(Level::Warning, text, context); }
void Log::Error(std::string_view text, const GameObject* context) { Write(Level::Error, text, context); }

void Log::Notice(std::string_view text) { Emit(Level::Info, text, true); }

void Log::Write(Level level, std::string_view text, const GameObject* /*context*/) { Emit(level, text, false); }

void Log::Emit(Level level, std::string_view text, bool notice) {
  auto& state = State();
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(state.mutex);
    // Relies on Level being declared from least to most severe. With the default Warning, Info (0
    // >= 1) is dropped unless it is a notice.
    if (state.console && (notice || level >= state.consoleLevel)) {
      // Runs under the lock, which is not recursive: calling back into Log from here would
      // deadlock.
      LogConsole::Write(level, text);
    }
    listeners.reserve(state.listeners.size());
    // Copies the callbacks, so one removed during this line may still be called for it.
    for (auto& [id, listener] : state.listeners) listeners.push_back(listener);
  }
  // Called outside the lock so a listener may log or remove itself.
  for (auto& listener : listeners) listener(level, text);
}

int Log::AddListener(Listener listener) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // Ids are not reused, so a stale one cannot remove a newer listener.
  int id = state.nextId++;
  state.listeners.emplace_back(id, std::move(listener));
  return id;
}

void Log::RemoveListener(int id) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  std::erase_if(state.listeners, [id](const auto& entry) { return entry.first == id; });
}

void Log::SetConsoleEnabled(bool enabled) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.console = enabled;
}

bool Log::ConsoleEnabled() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  return state.console;
}

void Log::SetConsoleLevel(Level least) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.consoleLevel = least;
}

bool Log::ConsoleShows(Level level) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // Leaves notices out: Info can give false here while Notice still prints.
  return state.console && level >= state.consoleLevel;
}

const char* Log::LevelName(Level level) {
  switch (level) {
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
  }
  return "info";
}

}  // namespace engine
