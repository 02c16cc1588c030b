#include "engine/prefs/MoveAside.h"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string_view>

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 3> kSideSuffixes = {"-wal", "-shm", "-journal"};
// Far more than one second's worth of failed starts; past it something else is wrong.
constexpr int kMaxAttempts = 1000;

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  return fs::path(file.native() + std::string(suffix));
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// rename() that fails with EEXIST instead of replacing `to`. Returns 0 or an errno value.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // File systems without RENAME_NOREPLACE: check first; only the game writes in this folder.
  if (Exists(to)) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string CorruptName(const fs::path& file, std::time_t when, int n) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = file.filename().string() + ".corrupt-" + stamp;
  if (n > 1) name += "-" + std::to_string(n);
  return name;
}

std::optional<fs::path> MoveAside(const fs::path& file, std::error_code& error) {
  error.clear();
  const std::time_t now = std::time(nullptr);
  for (int n = 1; n <= kMaxAttempts; ++n) {
    const fs::path target = file.parent_path() / CorruptName(file, now, n);
    bool taken = Exists(target);
    for (std::string_view suffix : kSideSuffixes) taken = taken || Exists(WithSuffix(target, suffix));
    if (taken) continue;
    if (int rc = RenameNoReplace(file, target); rc != 0) {
      if (rc == EEXIST) continue;  // appeared since we looked
      error = std::error_code(rc, std::generic_category());
      return std::nullopt;
    }
    for (std::string_view suffix : kSideSuffixes) {
      const fs::path side = WithSuffix(file, suffix);
      if (!Exists(side)) continue;
      if (int rc = RenameNoReplace(side, WithSuffix(target, suffix)); rc != 0) {
        error = std::error_code(rc, std::generic_category());
        return std::nullopt;
      }
    }
    return target;
  }
  error = std::make_error_code(std::errc::file_exists);
  return std::nullopt;
}

}  // namespace engine
