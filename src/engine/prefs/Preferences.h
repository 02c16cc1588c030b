#pragma once
// Temporary in-memory stand-in; replaced by the SQLite store.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {
class Preferences {
 public:
  explicit Preferences(std::filesystem::path file) : _path(std::move(file)) {}
  int GetInt(std::string_view key, int defaultValue = 0) const {
    auto it = _values.find(std::string(key));
    if (it == _values.end() || !std::holds_alternative<int>(it->second)) return defaultValue;
    return std::get<int>(it->second);
  }
  void SetInt(std::string_view key, int v) { _values[std::string(key)] = v; }
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const {
    auto it = _values.find(std::string(key));
    if (it == _values.end() || !std::holds_alternative<std::string>(it->second)) return std::string(defaultValue);
    return std::get<std::string>(it->second);
  }
  void SetString(std::string_view key, std::string_view v) { _values[std::string(key)] = std::string(v); }
  bool HasKey(std::string_view key) const { return _values.count(std::string(key)) > 0; }
  void DeleteKey(std::string_view key) { _values.erase(std::string(key)); }
  void DeleteAll() { _values.clear(); }
  bool Save() { return true; }
  static std::filesystem::path DefaultPath() { return {}; }
 private:
  std::filesystem::path _path;
  std::map<std::string, std::variant<int, std::string>> _values;
};
}  // namespace engine
