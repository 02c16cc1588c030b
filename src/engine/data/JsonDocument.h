#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

/// One parsed JSON document, or why the text is not one.
struct JsonDocument {
  nlohmann::json value;
  std::string error;  ///< Empty on success; else starts with the file label.
  [[nodiscard]] bool ok() const { return error.empty(); }
};

/// Parses `text` as exactly one JSON document, more strictly than JSON itself asks: lists and
/// objects nested at most `maxDepth` deep (deeper text is refused before any tree is built, so
/// nothing later recurses without bound), no key twice in one object (JSON readers disagree on
/// which one wins), and nothing but whitespace after the document, a NUL byte included.
/// Messages name `label`, the byte offset or JSON path, and stay short however large the text.
JsonDocument ParseJsonDocument(std::string_view text, std::string_view label, int maxDepth = 32);

}  // namespace engine
