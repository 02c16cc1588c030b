#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace engine {

/// `<name>.corrupt-YYYYmmdd-HHMMSS` (local time of `when`), plus `-N` for N >= 2.
std::string CorruptName(const std::filesystem::path& file, std::time_t when, int n = 1);

/// Renames a damaged store (a file or even a folder) to the first free CorruptName() for now in
/// the same folder, taking its -wal, -shm and -journal files along under the same new name. Never
/// replaces an existing entry. Returns the new path, or nullopt with `error` set when the store
/// itself could not be moved, or when a side file could not follow it (a stale -wal must never be
/// left beside a fresh store, or SQLite would replay it into the new file).
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::error_code& error);

}  // namespace engine
