/*
 * Turns the members of one parsed JSON object into range-checked C++ values and gathers a message
 * for each problem instead of throwing. A typed read looks its key up through Member, which also
 * marks the key as asked for; an absent member gives the fallback, and a wrong kind or range adds
 * a message and gives the fallback too. Readers made for nested objects share one error list, so
 * ok() on one of them answers for the whole tree, while the set of asked keys belongs to a single
 * reader. Readers point into the document, which must outlive them and stay unchanged.
 */
#include "engine/data/JsonReader.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace engine {
namespace {
const nlohmann::json kNull;
}

// Starts a new error list. A root that is not an object is reported under the empty key, so the
// message names just the path, and later reads fall back.
JsonReader::JsonReader(std::string file, const nlohmann::json& value, std::string path)
    : JsonReader(std::move(file), &value, std::move(path), std::make_shared<std::vector<std::string>>()) {
  if (!_value->is_object()) Fail("", "an object", _value);
}

// Used for nested readers: shares the caller's error list but starts with no keys marked. The kind
// of `value` is not checked here.
JsonReader::JsonReader(std::string file, const nlohmann::json* value, std::string path,
                       std::shared_ptr<std::vector<std::string>> errors)
    : _file(std::move(file)), _value(value), _path(std::move(path)), _errors(std::move(errors)) {}

// Gives the oldest message only. The reference points into the shared list, so a later failing
// read on a related reader can invalidate it; copy the text to keep it.
const std::string& JsonReader::error() const {
  static const std::string none;
  return _errors->empty() ? none : _errors->front();
}

// Does not mark the key as asked for: a key that is only tested here is still reported by Finish.
bool JsonReader::Has(std::string_view key) const {
  return _value && _value->is_object() && _value->contains(std::string(key));
}

// An empty key means this object itself. With path "$", the key "size" gives "$.size".
std::string JsonReader::Child(std::string_view key) const {
  return key.empty() ? _path : _path + "." + std::string(key);
}

// Like Has, leaves the key unmarked, so looking at a member for a message does not hide it from
// Finish.
const nlohmann::json* JsonReader::Peek(std::string_view key) const {
  if (!_value || !_value->is_object()) return nullptr;
  auto it = _value->find(std::string(key));
  return it == _value->end() ? nullptr : &*it;
}

std::string JsonReader::Describe(const nlohmann::json* v) {
  if (!v || v->is_null()) return "nothing";
  // The cut keeps 57 bytes and adds three dots, so the result is 60 at most: a text of 100 plain
  // letters is 102 bytes with its quotes and gets cut.
  auto shorten = [](std::string text) { return text.size() > 60 ? text.substr(0, 57) + "..." : text; };
  // With the library's default handler, dump throws on invalid UTF-8; replacing the bad bytes lets
  // a message be written for such text too.
  auto dumpScalar = [](const nlohmann::json& e) { return e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); };
  if (v->is_string()) return "the text " + shorten(dumpScalar(*v));
  if (!v->is_structured()) return dumpScalar(*v);
  // Only a few plain elements are shown: a nested value is never written out whole.
  bool plain = v->size() <= 8;
  // Stops at the first nested element, and does not start when there are more than 8, so a huge
  // list costs nothing to describe.
  for (auto it = v->begin(); plain && it != v->end(); ++it) plain = !it->is_structured();
  if (v->is_array()) {
    if (!plain) return fmt::format("a list of {} entries", v->size());
    std::string text = "[";
    // A size above 1 means something already follows the bracket, so a comma is due. An empty list
    // reads "[]".
    for (auto it = v->begin(); it != v->end(); ++it) text += (text.size() > 1 ? "," : "") + dumpScalar(*it);
    return "an array " + shorten(text + "]");
  }
  if (!plain) return fmt::format("an object with {} keys", v->size());
  std::string text = "{";
  for (auto it = v->begin(); it != v->end(); ++it) {
    // The key is wrapped in a JSON value so that dump quotes and escapes it like any other text.
    text += (text.size() > 1 ? "," : "") + dumpScalar(nlohmann::json(it.key())) + ":" + dumpScalar(it.value());
  }
  return "an object " + shorten(text + "}");
}

// Only records the problem; the caller must still return its own fallback. A typical message is:
// level.json: at $.size: expected a number, found true.
void JsonReader::Fail(std::string_view key, std::string_view expected, const nlohmann::json* found) {
  _errors->push_back(fmt::format("{}: at {}: expected {}, found {}", _file, Child(key), expected, Describe(found)));
}

// Marks the key before looking, so a member of the wrong kind is not reported a second time as
// unknown. A member written as null is present, not absent: it comes back as a pointer and then
// fails the caller's kind check.
const nlohmann::json* JsonReader::Member(std::string_view key) {
  _seen.insert(std::string(key));
  if (!_value || !_value->is_object()) return nullptr;
  auto it = _value->find(std::string(key));
  return it == _value->end() ? nullptr : &*it;
}

std::string JsonReader::Bounds::Describe() const {
  if (aboveMin) return fmt::format("above {} and at most {}", min, max);
  return fmt::format("from {} to {}", min, max);
}

float JsonReader::Float(std::string_view key, float fallback, float min, float max) {
  return Float(key, fallback, Bounds{min, max, false});
}

float JsonReader::Float(std::string_view key, float fallback, Bounds bounds) {
  const nlohmann::json* v = Member(key);
  if (!v) return fallback;
  if (!v->is_number()) {
    Fail(key, "a number", v);
    return fallback;
  }
  double d = v->get<double>();
  // Tested as a double, before narrowing: with a maximum of 1, the value 1.00000001 is refused
  // although it would round to 1 as a float.
  if (!bounds.Holds(d)) {
    Fail(key, "a number " + bounds.Describe(), v);
    return fallback;
  }
  return static_cast<float>(d);
}

int JsonReader::Int(std::string_view key, int fallback, int min, int max) {
  const nlohmann::json* v = Member(key);
  if (!v) return fallback;
  // The parser stores 3.0 as a floating-point number, so it is refused here; only 3 passes.
  if (!v->is_number_integer()) {
    Fail(key, "a whole number", v);
    return fallback;
  }
  // A number above the signed range arrives unsigned; reading it as signed would wrap it.
  const bool above = v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(max);
  // One past `max` is enough to fail the range test below, and the sum fits because it is done in
  // long long. With a maximum of 10, an unsigned 4000000000 becomes 11 and is refused, while the
  // message still shows the number as written.
  const long long d = above ? static_cast<long long>(max) + 1 : v->get<long long>();
  if (d < min || d > max) {
    Fail(key, fmt::format("a whole number from {} to {}", min, max), v);
    return fallback;
  }
  return static_cast<int>(d);
}

bool JsonReader::Bool(std::string_view key, bool fallback) {
  const nlohmann::json* v = Member(key);
  if (!v) return fallback;
  if (!v->is_boolean()) {
    Fail(key, "true or false", v);
    return fallback;
  }
  return v->get<bool>();
}

std::string JsonReader::String(std::string_view key, std::string_view fallback, std::size_t maxBytes) {
  const nlohmann::json* v = Member(key);
  if (!v) return std::string(fallback);
  if (!v->is_string()) {
    Fail(key, "a text", v);
    return std::string(fallback);
  }
  // Measures the stored text by reference, so an oversized one is not copied. The limit counts
  // bytes, not characters: an accented letter in UTF-8 takes two or more.
  if (v->get_ref<const std::string&>().size() > maxBytes) {
    Fail(key, fmt::format("a text of at most {} bytes", maxBytes), v);
    return std::string(fallback);
  }
  return v->get<std::string>();
}

// Matches the whole text, case included. The fallback is returned as given, without being checked
// against `choices`.
std::string JsonReader::Choice(std::string_view key, std::string_view fallback,
                               std::initializer_list<std::string_view> choices) {
  const nlohmann::json* v = Member(key);
  if (!v) return std::string(fallback);
  std::string list;
  for (auto c : choices) list += (list.empty() ? "\"" : ", \"") + std::string(c) + "\"";
  if (v->is_string()) {
    std::string s = v->get<std::string>();
    for (auto c : choices) {
      if (s == c) return s;
    }
  }
  // Reached both by a value that is not a text and by a text that matches no choice.
  Fail(key, "one of " + list, v);
  return std::string(fallback);
}

namespace {
// True when `v` is a list of `n` numbers, each within `bounds` (so it stays finite as a float).
bool IsVector(const nlohmann::json& v, std::size_t n, const JsonReader::Bounds& bounds) {
  // The length must match exactly: a short list is not padded and extra numbers are not dropped.
  if (!v.is_array() || v.size() != n) return false;
  for (const auto& e : v) {
    if (!e.is_number() || !bounds.Holds(e.get<double>())) return false;
  }
  return true;
}
}  // namespace

glm::vec3 JsonReader::ToVec3(const nlohmann::json& v, const std::string& path, float limit) {
  return ToVec3(v, path, Bounds::Within(limit));
}

// `path` goes into the message as given, so the caller must pass the full path, index included.
// Failure gives zeros, which look just like an authored [0, 0, 0]; only the error list tells them
// apart.
glm::vec3 JsonReader::ToVec3(const nlohmann::json& v, const std::string& path, Bounds bounds) {
  if (IsVector(v, 3, bounds)) return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  _errors->push_back(fmt::format("{}: at {}: expected [x, y, z] numbers {}, found {}", _file, path, bounds.Describe(),
                                 Describe(&v)));
  return glm::vec3(0.0f);
}

glm::vec3 JsonReader::Vec3(std::string_view key, glm::vec3 fallback, float limit) {
  return Vec3(key, fallback, Bounds::Within(limit));
}

glm::vec3 JsonReader::Vec3(std::string_view key, glm::vec3 fallback, Bounds bounds) {
  const nlohmann::json* v = Member(key);
  if (!v) return fallback;
  // Comparing the list's length before and after shows whether this very read failed; ok() would
  // also be false because of earlier, unrelated problems.
  std::size_t before = _errors->size();
  glm::vec3 out = ToVec3(*v, Child(key), bounds);
  return _errors->size() == before ? out : fallback;
}

glm::vec2 JsonReader::Vec2(std::string_view key, glm::vec2 fallback, float limit) {
  return Vec2(key, fallback, Bounds::Within(limit));
}

glm::vec2 JsonReader::Vec2(std::string_view key, glm::vec2 fallback, Bounds bounds) {
  const nlohmann::json* v = Member(key);
  if (!v) return fallback;
  if (IsVector(*v, 2, bounds)) return {(*v)[0].get<float>(), (*v)[1].get<float>()};
  Fail(key, "[x, y] numbers " + bounds.Describe(), v);
  return fallback;
}

// Records no error itself and writes `out` only when it returns true; Color adds the message.
bool JsonReader::ParseColor(const nlohmann::json& v, glm::vec4& out) const {
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    // Alpha starts opaque, so the six-digit form needs no special case.
    unsigned values[4] = {0, 0, 0, 255};
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    // Two hex digits per channel and nothing else ("#-1-1-1" is no colour).
    for (std::size_t i = 0; i < (s.size() - 1) / 2; ++i) {
      // For "#ff8000", i = 1 reads the digits '8' and '0', giving 8 * 16 + 0 = 128 for green.
      const int high = hex(s[1 + 2 * i]);
      const int low = hex(s[2 + 2 * i]);
      if (high < 0 || low < 0) return false;
      values[i] = static_cast<unsigned>(high * 16 + low);
    }
    // Hex colours are written as designers pick them (sRGB); the renderer lights in linear space.
    auto linear = [](unsigned channel) {
      const float srgb = static_cast<float>(channel) / 255.0f;
      return srgb <= 0.04045f ? srgb / 12.92f : std::pow((srgb + 0.055f) / 1.055f, 2.4f);
    };
    // Alpha is coverage rather than light, so it is only scaled to 0..1 and skips the sRGB curve.
    out = glm::vec4(linear(values[0]), linear(values[1]), linear(values[2]), static_cast<float>(values[3]) / 255.0f);
    return true;
  }
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    // Numbers are taken as already linear: [0.5, 0.5, 0.5] stays 0.5, whereas "#808080" becomes
    // about 0.22. Three entries leave alpha at 1.
    glm::vec4 c(1.0f);
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) return false;
      c[static_cast<int>(i)] = v[i].get<float>();
      if (c[static_cast<int>(i)] < 0.0f || c[static_cast<int>(i)] > 1.0f) return false;
    }
    out = c;
    return true;
  }
  return false;
}

glm::vec4 JsonReader::Color(std::string_view key, glm::vec4 fallback) {
  const nlohmann::json* v = Member(key);
  if (!v) return fallback;
  glm::vec4 out;
  if (ParseColor(*v, out)) return out;
  Fail(key, "a colour \"#rrggbb\" or [r, g, b] from 0 to 1", v);
  return fallback;
}

// All or nothing: one bad entry discards the numbers read so far and gives the whole fallback.
std::vector<int> JsonReader::IntList(std::string_view key, std::vector<int> fallback, int min, int max,
                                     std::size_t maxCount) {
  const nlohmann::json* v = Member(key);
  if (!v) return fallback;
  if (!v->is_array() || v->empty() || v->size() > maxCount) {
    Fail(key, fmt::format("a non-empty list of at most {} whole numbers", maxCount), v);
    return fallback;
  }
  std::vector<int> out;
  for (std::size_t i = 0; i < v->size(); ++i) {
    const auto& e = (*v)[i];
    const bool above = e.is_number_unsigned() && e.get<std::uint64_t>() > static_cast<std::uint64_t>(max);
    if (!e.is_number_integer() || above || e.get<long long>() < min || e.get<long long>() > max) {
      // The index becomes part of the key, so the message points at the entry itself, such as
      // $.sizes[2].
      Fail(fmt::format("{}[{}]", key, i), fmt::format("a whole number from {} to {}", min, max), &e);
      return fallback;
    }
    out.push_back(static_cast<int>(e.get<long long>()));
  }
  return out;
}

// Checks presence first, because Float would quietly accept an absent key. Failure returns 0 even
// when that lies outside `min` to `max`, so test ok() before relying on the value. On a reader for
// an absent optional object this still reports an error.
float JsonReader::RequireFloat(std::string_view key, float min, float max) {
  if (!Has(key)) {
    Member(key);
    Fail(key, "a number", nullptr);
    return 0.0f;
  }
  return Float(key, 0.0f, min, max);
}

glm::vec3 JsonReader::RequireVec3(std::string_view key, float limit) {
  if (!Has(key)) {
    Member(key);
    Fail(key, "[x, y, z] numbers", nullptr);
    return glm::vec3(0.0f);
  }
  return Vec3(key, glm::vec3(0.0f), limit);
}

// Hands back a usable reader in every case, so callers can go on reading without a check.
// `required` matters only for absence: a member of the wrong kind is an error either way. The
// nested reader tracks its own keys and needs its own Finish.
JsonReader JsonReader::Object(std::string_view key, bool required) {
  const nlohmann::json* v = Member(key);
  if (!v) {
    if (required) Fail(key, "an object", nullptr);
    return JsonReader(_file, &kNull, Child(key), _errors);
  }
  if (!v->is_object()) {
    Fail(key, "an object", v);
    return JsonReader(_file, &kNull, Child(key), _errors);
  }
  return JsonReader(_file, v, Child(key), _errors);
}

std::vector<JsonReader> JsonReader::Objects(std::string_view key, bool required, std::size_t minCount,
                                            std::size_t maxCount) {
  std::vector<JsonReader> out;
  const nlohmann::json* v = Member(key);
  if (!v) {
    if (required) Fail(key, "a list", nullptr);
    return out;
  }
  if (!v->is_array()) {
    Fail(key, "a list", v);
    return out;
  }
  // Applies only to a list that is present: an absent optional one gives no readers and no error,
  // whatever `minCount` says.
  if (v->size() < minCount) {
    Fail(key, fmt::format("a list of at least {} entries", minCount), v);
    return out;
  }
  if (v->size() > maxCount) {
    Fail(key, fmt::format("a list of at most {} entries", maxCount), v);
    return out;
  }
  for (std::size_t i = 0; i < v->size(); ++i) {
    std::string path = fmt::format("{}[{}]", Child(key), i);
    if (!(*v)[i].is_object()) {
      _errors->push_back(fmt::format("{}: at {}: expected an object, found {}", _file, path, Describe(&(*v)[i])));
      // Skips only the bad entry, so positions in the result can differ from the list: [{}, 5, {}]
      // gives two readers, whose paths end in [0] and [2].
      continue;
    }
    out.push_back(JsonReader(_file, &(*v)[i], path, _errors));
  }
  return out;
}

// The kinds of the elements are not checked; the caller does that, for instance with ToVec3 and a
// path it builds itself.
std::vector<const nlohmann::json*> JsonReader::Array(std::string_view key, std::size_t maxCount) {
  const nlohmann::json* v = Member(key);
  if (!v) return {};
  if (!v->is_array()) {
    Fail(key, "a list", v);
    return {};
  }
  if (v->size() > maxCount) {
    Fail(key, fmt::format("a list of at most {} entries", maxCount), v);
    return {};
  }
  std::vector<const nlohmann::json*> out;
  for (const auto& e : *v) out.push_back(&e);
  return out;
}

// Covers this object's own keys, not those of nested ones. Called too early it reports keys that
// are read later, and called twice it adds the same messages again.
void JsonReader::Finish() {
  if (!_value || !_value->is_object()) return;
  for (auto it = _value->begin(); it != _value->end(); ++it) {
    if (_seen.find(it.key()) == _seen.end()) {
      _errors->push_back(fmt::format("{}: at {}: unknown key \"{}\" (a typo?)", _file, _path, it.key()));
    }
  }
}

}  // namespace engine
