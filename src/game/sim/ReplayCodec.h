#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "game/sim/Replay.h"

namespace game {

/// What a replay must agree with to be played here. An unset arena hash or game version is not
/// checked (a file read without an arena at hand).
struct ReplayExpectations {
  std::optional<std::string> gameVersion;
  std::optional<std::uint64_t> arenaHash;
  int cardCount = 64;                ///< Cards a frame may choose: 0 to cardCount - 1.
  float maxDeltaTime = 1.0f / 3.0f;  ///< The clock's clamp: no kept step is longer.
};

/// A replay read, or the one line that says why it was refused.
struct ReplayReadResult {
  std::optional<Replay> replay;
  std::string error;
  [[nodiscard]] bool ok() const { return replay.has_value(); }
};

/// A replay written as bytes (or why it cannot be).
struct ReplayWriteResult {
  std::string bytes;
  std::string error;
  [[nodiscard]] bool ok() const { return error.empty(); }
};

/// The replay file: little-endian, versioned, frames run-length coded with only what changed
/// from the frame before, a checksum at the end (docs/replay-format.md). Reading refuses
/// anything a match could not have produced instead of playing it wrong.
class ReplayCodec {
 public:
  static constexpr std::uint16_t kFormat = 1;
  static constexpr std::size_t kMaxBytes = 16u << 20;
  /// More than two hours at 60 frames a second: a match lasts at most ten minutes of play.
  static constexpr std::uint32_t kMaxFrames = 1u << 19;
  static constexpr std::uint32_t kMaxSceneLoad = 1000000;  ///< As many matches as one run plays.
  static constexpr std::size_t kMaxProgressValues = 256;
  static constexpr std::size_t kMaxKeyBytes = 64;
  static constexpr std::size_t kMaxValueBytes = 1024;
  static constexpr std::size_t kMaxNameCharacters = 16;  ///< The name field's limit.
  static constexpr std::size_t kMaxVersionBytes = 32;
  static constexpr std::size_t kMaxArenaNameBytes = 64;
  static constexpr std::size_t kMaxReasonBytes = 32;

  /// The bytes of `replay`, or (when it breaks a limit reading would refuse) why not.
  static ReplayWriteResult Encode(const Replay& replay);
  /// The bytes of `replay` as they are, limits unchecked (with a right checksum): how tests and
  /// the fuzzer's seeds make files a match could not have written.
  static std::string EncodeUnchecked(const Replay& replay);
  /// Reads `bytes`; every refusal names what is wrong, and nothing refused is half-read.
  static ReplayReadResult Decode(std::string_view bytes, const ReplayExpectations& expect = {});
  /// Reads a file (at most kMaxBytes) and decodes it; errors start with the path.
  static ReplayReadResult ReadFile(const std::filesystem::path& path, const ReplayExpectations& expect = {});

  /// Writes `replay` to `path` (through a temporary file beside it, so a file that is there is
  /// either the old one or the whole new one); the empty string, or why it could not.
  static std::string WriteFile(const std::filesystem::path& path, const Replay& replay);

  /// 64-bit FNV-1a of an arena file's bytes: a replay is played only on the arena it was kept on.
  static std::uint64_t ArenaHash(std::string_view arenaFileBytes);
  /// This build's version, as replays record it.
  static std::string GameVersion();
};

}  // namespace game
