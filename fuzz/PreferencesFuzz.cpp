// Opens a progress store made of arbitrary bytes: it must serve values or defaults, keep
// working in memory or move the file aside, and never crash, hang or read out of bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"

namespace {

namespace fs = std::filesystem;

// One folder per fuzzing process, on a RAM disk when there is one.
const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path dir = base / ("whirl-fuzz-prefs-" + std::to_string(getpid()));
    fs::create_directories(dir);
    engine::Log::SetConsoleEnabled(false);
    return dir;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path dir = Folder();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
  const fs::path file = dir / "prefs.sqlite3";
  if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
  {
    engine::Preferences prefs(file);
    const int coins = prefs.GetInt("Coin", 350);
    const std::string name = prefs.GetString("PlayerName", "Player");
    prefs.SetInt("Coin", coins / 2);
    prefs.SetString("PlayerName", name + "!");
    prefs.DeleteKey("LevelCounter");
    prefs.Save();
    if (!prefs.persistent() && prefs.lastError().empty()) __builtin_trap();  // memory-only must say why
  }
  // Whatever happened, the store now in place must open cleanly and keep what was saved.
  engine::Preferences again(file);
  (void)again.GetInt("Coin", 0);
  return 0;
}
