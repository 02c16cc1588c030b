#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace engine {

/// Strict reading of authored JSON. Every read names its JSON path; the first problem is kept
/// as a message naming the file, the path, what was expected and what was found. Keys that no
/// read asked for are reported too, so a typo surfaces instead of silently using a default.
class JsonReader {
 public:
  JsonReader(std::string file, const nlohmann::json& value, std::string path = "$");

  [[nodiscard]] bool ok() const { return _errors->empty(); }
  [[nodiscard]] const std::string& error() const;
  [[nodiscard]] const std::string& path() const { return _path; }
  [[nodiscard]] bool Has(std::string_view key) const;

  /// Where a number read must lie: from `min` to `max`, or, with `aboveMin`, above `min` (never
  /// equal to it) and at most `max`. Messages say which, so a size that must be above 0 is never
  /// described as "from -200 to 200".
  struct Bounds {
    float min = -1e9f;
    float max = 1e9f;
    bool aboveMin = false;

    /// From -limit to limit.
    static Bounds Within(float limit) { return {-limit, limit, false}; }
    /// Above `min` and at most `max`.
    static Bounds Above(float min, float max) { return {min, max, true}; }
    [[nodiscard]] bool Holds(double v) const { return (aboveMin ? v > min : v >= min) && v <= max; }
    /// "from -5 to 5", or "above 0 and at most 200".
    [[nodiscard]] std::string Describe() const;
  };

  /// Optional members: the default when absent; an error when present with the wrong kind.
  float Float(std::string_view key, float fallback, float min = -1e9f, float max = 1e9f);
  float Float(std::string_view key, float fallback, Bounds bounds);
  int Int(std::string_view key, int fallback, int min = -1000000000, int max = 1000000000);
  bool Bool(std::string_view key, bool fallback);
  /// A text of at most `maxBytes` bytes.
  std::string String(std::string_view key, std::string_view fallback, std::size_t maxBytes = kMaxTextBytes);
  /// One of `choices`.
  std::string Choice(std::string_view key, std::string_view fallback, std::initializer_list<std::string_view> choices);
  /// [x, y, z] with every component from -limit to limit (or within `bounds`).
  glm::vec3 Vec3(std::string_view key, glm::vec3 fallback, float limit = kMaxComponent);
  glm::vec3 Vec3(std::string_view key, glm::vec3 fallback, Bounds bounds);
  /// [x, y] with both components from -limit to limit (or within `bounds`).
  glm::vec2 Vec2(std::string_view key, glm::vec2 fallback, float limit = kMaxComponent);
  glm::vec2 Vec2(std::string_view key, glm::vec2 fallback, Bounds bounds);
  /// "#rrggbb" or "#rrggbbaa" (hex digits only), or [r, g, b(, a)] in 0..1.
  glm::vec4 Color(std::string_view key, glm::vec4 fallback);
  /// A non-empty list of at most `maxCount` whole numbers, each from `min` to `max`.
  std::vector<int> IntList(std::string_view key, std::vector<int> fallback, int min = -1000000000,
                           int max = 1000000000, std::size_t maxCount = 1000);

  /// Required members: an error when absent.
  float RequireFloat(std::string_view key, float min = -1e9f, float max = 1e9f);
  glm::vec3 RequireVec3(std::string_view key, float limit = kMaxComponent);

  /// A nested object (absent: an empty reader whose reads all give defaults).
  JsonReader Object(std::string_view key, bool required = false);
  /// The elements of an array member, each as a reader (objects) — absent gives none. A list
  /// with fewer than `minCount` or more than `maxCount` entries is an error and gives none.
  std::vector<JsonReader> Objects(std::string_view key, bool required = false, std::size_t minCount = 0,
                                  std::size_t maxCount = kMaxListEntries);
  /// The raw elements of an array member (pointers into the document, never copies); more than
  /// `maxCount` is an error and gives none.
  std::vector<const nlohmann::json*> Array(std::string_view key, std::size_t maxCount = kMaxListEntries);
  /// Reads a vector from an arbitrary element value (for arrays of points).
  glm::vec3 ToVec3(const nlohmann::json& value, const std::string& path, float limit = kMaxComponent);
  glm::vec3 ToVec3(const nlohmann::json& value, const std::string& path, Bounds bounds);
  /// The member `key` as written, or nullptr (for messages of your own that show what was found).
  [[nodiscard]] const nlohmann::json* Peek(std::string_view key) const;
  /// How `value` reads in a message: scalars as written, lists and objects by their size (and
  /// their elements when they are few and plain). Never longer than about 60 characters.
  static std::string Describe(const nlohmann::json* value);

  /// Defaults for the limits above: far beyond any authored value, small enough to stay finite
  /// and quick in every later computation.
  static constexpr float kMaxComponent = 10000.0f;
  static constexpr std::size_t kMaxListEntries = 1000;
  static constexpr std::size_t kMaxTextBytes = 1024;

  /// Reports keys of this object that no read asked for. Call after the reads.
  void Finish();
  /// Adds an error of your own at `key` of this object.
  void Fail(std::string_view key, std::string_view expected, const nlohmann::json* found);

 private:
  JsonReader(std::string file, const nlohmann::json* value, std::string path, std::shared_ptr<std::vector<std::string>> errors);
  const nlohmann::json* Member(std::string_view key);
  std::string Child(std::string_view key) const;
  bool ParseColor(const nlohmann::json& v, glm::vec4& out) const;

  std::string _file;
  const nlohmann::json* _value;
  std::string _path;
  std::set<std::string, std::less<>> _seen;
  std::shared_ptr<std::vector<std::string>> _errors;
};

}  // namespace engine
