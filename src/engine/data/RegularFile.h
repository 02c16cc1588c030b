#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {

/// Reads a whole data file the game ships or a player hands it. Only a regular file is read (a
/// folder, a FIFO or a device such as /dev/zero is refused without blocking), and only up to
/// `maxBytes`: a larger file is refused rather than read until memory runs out. Returns the empty
/// string on success with `out` filled, else a message that starts with the path and says what
/// was found ("is a folder", "is 9437184 bytes, more than the 4194304 allowed", ...).
std::string ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out);

}  // namespace engine
