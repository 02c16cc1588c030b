// Feeds arbitrary bytes to the replay reader: it must refuse bad files with a message, never
// crash, hang or read out of bounds, and whatever it accepts must write back to the same replay.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/sim/ReplayCodec.h"

namespace whirl_fuzz {

int ReplayInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const game::ReplayReadResult read = game::ReplayCodec::Decode(bytes);
  if (!read.ok()) {
    if (read.error.empty()) __builtin_trap();  // a refusal must say why
    return 0;
  }
  const game::ReplayWriteResult written = game::ReplayCodec::Encode(*read.replay);
  if (!written.ok()) __builtin_trap();  // read, so it must write
  const game::ReplayReadResult again = game::ReplayCodec::Decode(written.bytes);
  if (!again.ok() || !(*again.replay == *read.replay)) __builtin_trap();
  return 0;
}

}  // namespace whirl_fuzz

// The game's tests call ReplayInput on the seeds themselves, beside the arena fuzzer's entry.
#ifndef WHIRL_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return whirl_fuzz::ReplayInput(data, size);
}
#endif
