#include "engine/data/JsonDocument.h"

#include <cstddef>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

namespace engine {
namespace {

// Parse errors quote the token read so far, which can be the rest of a huge file.
constexpr std::size_t kMaxQuoted = 160;

std::string Shorten(std::string text) {
  if (text.size() > kMaxQuoted) text = text.substr(0, kMaxQuoted - 3) + "...";
  return text;
}

// Finds a NUL byte or nesting deeper than `maxDepth` without building anything; string contents
// (escapes included) do not count. Returns the message, or "" when neither is there.
std::string ScanShape(std::string_view text, std::string_view label, int maxDepth) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') return fmt::format("{}: not valid JSON: a NUL byte at byte {}", label, i);
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) {
        return fmt::format("{}: lists and objects nested more than {} deep at byte {}", label, maxDepth, i);
      }
    } else if (c == ']' || c == '}') {
      --depth;  // unbalanced brackets are the parser's to report
    }
  }
  return {};
}

// Where the key scan is: one frame per open list or object.
struct Frame {
  bool object = false;
  std::unordered_set<std::string> keys;
  std::string key;        // objects: the key whose value is being read
  std::size_t index = 0;  // lists: the element being read
};

std::string PathOf(const std::vector<Frame>& stack) {
  std::string path = "$";
  for (std::size_t i = 0; i + 1 < stack.size(); ++i) {
    path += stack[i].object ? "." + stack[i].key : fmt::format("[{}]", stack[i].index);
  }
  return path;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Finds the first object that names a key twice, in text already known to be valid JSON (the
// tree the parser builds keeps only the last one, so it cannot tell). Keys are compared as
// decoded: "a" and "\u0061" are the same key.
std::string FindDuplicateKey(std::string_view text, std::string_view label) {
  std::vector<Frame> stack;
  auto valueDone = [&stack] {
    if (!stack.empty() && !stack.back().object) ++stack.back().index;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t begin = i;
      bool escapes = false;
      for (++i; text[i] != '"'; ++i) {
        if (text[i] == '\\') {
          escapes = true;
          ++i;
        }
      }
      ++i;
      const std::string_view quoted = text.substr(begin, i - begin);
      std::size_t next = i;
      while (next < text.size() && IsSpace(text[next])) ++next;
      if (next < text.size() && text[next] == ':' && !stack.empty() && stack.back().object) {
        Frame& top = stack.back();
        top.key = escapes ? nlohmann::json::parse(quoted).get<std::string>()
                          : std::string(quoted.substr(1, quoted.size() - 2));
        if (!top.keys.insert(top.key).second) {
          return fmt::format("{}: at {}: the key \"{}\" appears twice (each key may appear once)", label,
                             PathOf(stack), Shorten(top.key));
        }
        i = next + 1;
      } else {
        valueDone();
      }
    } else if (c == '{' || c == '[') {
      stack.push_back(Frame{c == '{', {}, {}, 0});
      ++i;
    } else if (c == '}' || c == ']') {
      stack.pop_back();
      valueDone();
      ++i;
    } else if (c == ',' || IsSpace(c)) {
      ++i;
    } else {
      // A number, true, false or null: up to the next separator.
      while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && !IsSpace(text[i])) ++i;
      valueDone();
    }
  }
  return {};
}

}  // namespace

JsonDocument ParseJsonDocument(std::string_view text, std::string_view label, int maxDepth) {
  JsonDocument document;
  document.error = ScanShape(text, label, maxDepth);
  if (!document.ok()) return document;
  try {
    document.value = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    document.value = nullptr;
    document.error = fmt::format("{}: not valid JSON near byte {}: {}", label, e.byte, Shorten(e.what()));
    return document;
  } catch (const nlohmann::json::exception& e) {
    // Numbers too large for a double end up here rather than as a parse error.
    document.value = nullptr;
    document.error = fmt::format("{}: not valid JSON: {}", label, Shorten(e.what()));
    return document;
  }
  document.error = FindDuplicateKey(text, label);
  if (!document.ok()) document.value = nullptr;
  return document;
}

}  // namespace engine
