#pragma once

#include <initializer_list>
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

  /// Optional members: the default when absent; an error when present with the wrong kind.
  float Float(std::string_view key, float fallback, float min = -1e9f, float max = 1e9f);
  int Int(std::string_view key, int fallback, int min = -1000000000, int max = 1000000000);
  bool Bool(std::string_view key, bool fallback);
  std::string String(std::string_view key, std::string_view fallback);
  /// One of `choices`.
  std::string Choice(std::string_view key, std::string_view fallback, std::initializer_list<std::string_view> choices);
  glm::vec3 Vec3(std::string_view key, glm::vec3 fallback);
  glm::vec2 Vec2(std::string_view key, glm::vec2 fallback);
  /// "#rrggbb" or "#rrggbbaa", or [r, g, b(, a)] in 0..1.
  glm::vec4 Color(std::string_view key, glm::vec4 fallback);
  std::vector<int> IntList(std::string_view key, std::vector<int> fallback, int min = -1000000000);

  /// Required members: an error when absent.
  float RequireFloat(std::string_view key, float min = -1e9f, float max = 1e9f);
  glm::vec3 RequireVec3(std::string_view key);

  /// A nested object (absent: an empty reader whose reads all give defaults).
  JsonReader Object(std::string_view key, bool required = false);
  /// The elements of an array member, each as a reader (objects) — absent gives none.
  std::vector<JsonReader> Objects(std::string_view key, bool required = false, std::size_t minCount = 0);
  /// The raw elements of an array member.
  std::vector<nlohmann::json> Array(std::string_view key);
  /// Reads a vector from an arbitrary element value (for arrays of points).
  glm::vec3 ToVec3(const nlohmann::json& value, const std::string& path);

  /// Reports keys of this object that no read asked for. Call after the reads.
  void Finish();
  /// Adds an error of your own at `key` of this object.
  void Fail(std::string_view key, std::string_view expected, const nlohmann::json* found);

 private:
  JsonReader(std::string file, const nlohmann::json* value, std::string path, std::shared_ptr<std::vector<std::string>> errors);
  const nlohmann::json* Member(std::string_view key);
  std::string Child(std::string_view key) const;
  static std::string Describe(const nlohmann::json* value);
  bool ParseColor(const nlohmann::json& v, glm::vec4& out) const;

  std::string _file;
  const nlohmann::json* _value;
  std::string _path;
  std::set<std::string, std::less<>> _seen;
  std::shared_ptr<std::vector<std::string>> _errors;
};

}  // namespace engine
