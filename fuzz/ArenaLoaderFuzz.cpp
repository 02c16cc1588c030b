// Feeds arbitrary bytes to the arena loader: it must refuse bad files with a message, never
// crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/arena/ArenaLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  game::ArenaLoadResult result = game::ArenaLoader::Parse(text, "fuzz.json");
  if (!result.ok() && result.error.empty()) __builtin_trap();  // a refusal must say why
  return 0;
}
