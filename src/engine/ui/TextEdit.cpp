/*
 * Edits a one-line UTF-8 string by playing typed input through it, where ordinary bytes are
 * inserted at the caret and control codes move it or delete. Apply splits the input into text runs
 * for Insert and single codes for its switch. The caret is a byte offset, and Prev and Next turn
 * it into steps of whole characters. Selection is all or nothing, held in one flag that typing,
 * deleting and moving clear.
 */
#include "engine/ui/TextEdit.h"

namespace engine {
namespace {

bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Length in bytes of the UTF-8 sequence starting at s[i], or 1 for a byte that starts none.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end counts as single bytes; testing this first keeps the loop below
  // inside the string.
  if (i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k) {
    if (!Continuation(s[i + k])) return 1;
  }
  return n;
}

int CodePoints(std::string_view s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size(); i += SequenceLength(s, i)) ++n;
  return n;
}

bool WordChar(char c) { return c != ' ' && c != '\t'; }

}  // namespace

TextEdit::TextEdit(std::string_view text, int limit) : _limit(limit) {
  Insert(text);
  // Initial text cut to the limit does not count as refused input.
  _refused = false;
}

int TextEdit::length() const { return CodePoints(_text); }

std::size_t TextEdit::Prev(std::size_t at) const {
  if (at == 0) return 0;
  std::size_t i = at - 1;
  int back = 0;
  while (i > 0 && back < 3 && Continuation(_text[i])) {
    --i;
    ++back;
  }
  // A stray continuation byte with no lead in reach goes on its own.
  return SequenceLength(_text, i) == at - i ? i : at - 1;
}

std::size_t TextEdit::Next(std::size_t at) const {
  return at >= _text.size() ? _text.size() : at + SequenceLength(_text, at);
}

void TextEdit::EraseSelection() {
  if (!_all) return;
  _all = false;
  _text.clear();
  _caret = 0;
}

void TextEdit::Insert(std::string_view utf8) {
  EraseSelection();
  // Measured after the selection is erased, so replacing a full text has the whole limit to fill.
  int room = _limit > 0 ? _limit - length() : 1 << 30;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t n = SequenceLength(utf8, i);
    if (room <= 0) {
      _refused = true;
      return;
    }
    _text.insert(_caret, utf8.substr(i, n));
    _caret += n;
    i += n;
    --room;
  }
}

void TextEdit::Apply(std::string_view input) {
  _refused = false;
  std::size_t i = 0;
  while (i < input.size()) {
    const char c = input[i];
    // Bytes of multi-byte characters may be negative as plain char; without the cast they would be
    // taken for control codes.
    if (static_cast<unsigned char>(c) >= 0x20 && c != kDelete) {
      // A run of ordinary text up to the next control code.
      std::size_t j = i;
      while (j < input.size() && static_cast<unsigned char>(input[j]) >= 0x20 && input[j] != kDelete) ++j;
      Insert(input.substr(i, j - i));
      i = j;
      continue;
    }
    switch (c) {
      case kBackspace:
        if (_all) {
          EraseSelection();
        } else if (_caret > 0) {
          const std::size_t from = Prev(_caret);
          _text.erase(from, _caret - from);
          _caret = from;
        }
        break;
      case kDelete:
        if (_all) {
          EraseSelection();
        } else if (_caret < _text.size()) {
          _text.erase(_caret, Next(_caret) - _caret);
        }
        break;
      case kDeleteWord: {
        if (_all) {
          EraseSelection();
          break;
        }
        // "ab cd  " with the caret at 7 goes back to 5, then 3, leaving "ab ".
        std::size_t from = _caret;
        while (from > 0 && !WordChar(_text[from - 1])) --from;  // spaces before the caret go too
        while (from > 0 && WordChar(_text[from - 1])) from = Prev(from);
        _text.erase(from, _caret - from);
        _caret = from;
        break;
      }
      case kLeft:
        // A selection collapses to its left edge instead of moving one character, so _all is read
        // before it is cleared.
        _caret = _all ? 0 : Prev(_caret);
        _all = false;
        break;
      case kRight:
        _caret = _all ? _text.size() : Next(_caret);
        _all = false;
        break;
      case kHome:
        _caret = 0;
        _all = false;
        break;
      case kEnd:
        _caret = _text.size();
        _all = false;
        break;
      case kSelectAll:
        _all = !_text.empty();
        _caret = _text.size();
        break;
      default:
        break;  // other control bytes carry nothing
    }
    ++i;
  }
}

}  // namespace engine
