#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {

/// A one-line text input. `characterLimit` counts characters (UTF-8 code points; a stray byte
/// that is not valid UTF-8 counts as one); 0 means no limit.
class InputField : public Component {
 public:
  int characterLimit = 0;
  std::string placeholder;
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;

  [[nodiscard]] const std::string& text() const { return _text; }
  /// Sets the text as typed: cut to the limit, then onValueChanged.
  void SetText(std::string_view text);
  void SetTextWithoutNotify(std::string_view text) { _text = Limit(text); }
  /// The user finished editing (return key, focus lost): onEndEdit with the text.
  void EndEdit() { onEndEdit.Invoke(_text); }
  [[nodiscard]] std::string Limit(std::string_view text) const { return LimitTo(text, characterLimit); }
  /// `text` cut to its first `limit` characters, counted as the field counts them (no limit at 0 or less).
  [[nodiscard]] static std::string LimitTo(std::string_view text, int limit);

 private:
  std::string _text;
};

}  // namespace engine
