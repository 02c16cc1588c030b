#include "engine/ui/InputField.h"

namespace engine {
namespace {

// Length in bytes of the UTF-8 sequence starting at s[i], or 1 for a byte that starts none.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return 1;
  }
  return n;
}

}  // namespace

std::string InputField::LimitTo(std::string_view text, int limit) {
  if (limit <= 0) return std::string(text);
  std::size_t i = 0;
  int count = 0;
  while (i < text.size() && count < limit) {
    i += SequenceLength(text, i);
    ++count;
  }
  return std::string(text.substr(0, i));
}

void InputField::SetText(std::string_view text) {
  std::string limited = Limit(text);
  if (limited == _text) return;
  _text = std::move(limited);
  onValueChanged.Invoke(_text);
}

}  // namespace engine
