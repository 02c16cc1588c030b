#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

/// The text of a field being typed into, with a caret and an all-or-nothing selection, edited
/// by a stream of typed UTF-8 text and editing keys. The keys travel in the same stream as
/// the letters (so their order is kept) as the control codes below. Positions are byte
/// offsets that always sit on code point boundaries; `limit` counts code points (0: none).
class TextEdit {
 public:
  static constexpr char kBackspace = '\b';       ///< Deletes the selection or the code point before the caret.
  static constexpr char kDelete = '\x7f';        ///< Deletes the selection or the code point after the caret.
  static constexpr char kDeleteWord = '\x17';    ///< Ctrl+Backspace: back to the start of the word.
  static constexpr char kLeft = '\x1c';          ///< Caret one code point left (a selection collapses to its start).
  static constexpr char kRight = '\x1d';         ///< Caret one code point right (a selection collapses to its end).
  static constexpr char kHome = '\x02';          ///< Caret to the start.
  static constexpr char kEnd = '\x05';           ///< Caret to the end.
  static constexpr char kSelectAll = '\x01';     ///< Ctrl+A: selects everything (typing replaces it).

  TextEdit() = default;
  /// Starts on `text` (cut to `limit`), the caret at its end, nothing selected.
  TextEdit(std::string_view text, int limit);

  /// Applies typed text and editing codes in order. Other control bytes are ignored.
  void Apply(std::string_view input);

  [[nodiscard]] const std::string& text() const { return _text; }
  [[nodiscard]] std::size_t caret() const { return _caret; }
  [[nodiscard]] bool allSelected() const { return _all && !_text.empty(); }
  /// Code points in the text.
  [[nodiscard]] int length() const;
  /// True when the text is as long as the limit allows (so more typing is refused).
  [[nodiscard]] bool atLimit() const { return _limit > 0 && length() >= _limit; }
  /// True when the last Apply had to drop typed text because of the limit.
  [[nodiscard]] bool refused() const { return _refused; }
  [[nodiscard]] int limit() const { return _limit; }

 private:
  void Insert(std::string_view utf8);
  void EraseSelection();
  [[nodiscard]] std::size_t Prev(std::size_t at) const;
  [[nodiscard]] std::size_t Next(std::size_t at) const;

  std::string _text;
  std::size_t _caret = 0;
  bool _all = false;
  int _limit = 0;
  bool _refused = false;
};

}  // namespace engine
