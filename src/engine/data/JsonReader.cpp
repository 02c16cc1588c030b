#include "engine/data/JsonReader.h"

#include <cmath>

#include <fmt/format.h>

namespace engine {
namespace {
const nlohmann::json kNull;
}

JsonReader::JsonReader(std::string file, const nlohmann::json& value, std::string path)
    : JsonReader(std::move(file), &value, std::move(path), std::make_shared<std::vector<std::string>>()) {
  if (!_value->is_object()) Fail("", "an object", _value);
}

JsonReader::JsonReader(std::string file, const nlohmann::json* value, std::string path,
                       std::shared_ptr<std::vector<std::string>> errors)
    : _file(std::move(file)), _value(value), _path(std::move(path)), _errors(std::move(errors)) {}

const std::string& JsonReader::error() const {
  static const std::string none;
  return _errors->empty() ? none : _errors->front();
}

bool JsonReader::Has(std::string_view key) const {
  return _value && _value->is_object() && _value->contains(std::string(key));
}

std::string JsonReader::Child(std::string_view key) const {
  return key.empty() ? _path : _path + "." + std::string(key);
}

std::string JsonReader::Describe(const nlohmann::json* v) {
  if (!v || v->is_null()) return "nothing";
  std::string text = v->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  const char* kind = v->is_object() ? "an object " : v->is_array() ? "an array " : v->is_string() ? "the text " : "";
  return kind + text;
}

void JsonReader::Fail(std::string_view key, std::string_view expected, const nlohmann::json* found) {
  _errors->push_back(fmt::format("{}: at {}: expected {}, found {}", _file, Child(key), expected, Describe(found)));
}

const nlohmann::json* JsonReader::Member(std::string_view key) {
  _seen.insert(std::string(key));
  if (!_value || !_value->is_object()) return nullptr;
  auto it = _value->find(std::string(key));
  return it == _value->end() ? nullptr : &*it;
}

float JsonReader::Float(std::string_view key, float fallback, float min, float max) {
  const nlohmann::json* v = Member(key);
  if (!v) return fallback;
  if (!v->is_number()) {
    Fail(key, "a number", v);
    return fallback;
  }
  double d = v->get<double>();
  if (d < min || d > max) {
    Fail(key, fmt::format("a number from {} to {}", min, max), v);
    return fallback;
  }
  return static_cast<float>(d);
}

int JsonReader::Int(std::string_view key, int fallback, int min, int max) {
  const nlohmann::json* v = Member(key);
  if (!v) return fallback;
  if (!v->is_number_integer()) {
    Fail(key, "a whole number", v);
    return fallback;
  }
  auto d = v->get<long long>();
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

std::string JsonReader::String(std::string_view key, std::string_view fallback) {
  const nlohmann::json* v = Member(key);
  if (!v) return std::string(fallback);
  if (!v->is_string()) {
    Fail(key, "a text", v);
    return std::string(fallback);
  }
  return v->get<std::string>();
}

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
  Fail(key, "one of " + list, v);
  return std::string(fallback);
}

glm::vec3 JsonReader::ToVec3(const nlohmann::json& v, const std::string& path) {
  if (v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() && v[2].is_number())
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  _errors->push_back(fmt::format("{}: at {}: expected [x, y, z] numbers, found {}", _file, path, Describe(&v)));
  return glm::vec3(0.0f);
}

glm::vec3 JsonReader::Vec3(std::string_view key, glm::vec3 fallback) {
  const nlohmann::json* v = Member(key);
  if (!v) return fallback;
  std::size_t before = _errors->size();
  glm::vec3 out = ToVec3(*v, Child(key));
  return _errors->size() == before ? out : fallback;
}

glm::vec2 JsonReader::Vec2(std::string_view key, glm::vec2 fallback) {
  const nlohmann::json* v = Member(key);
  if (!v) return fallback;
  if (v->is_array() && v->size() == 2 && (*v)[0].is_number() && (*v)[1].is_number())
    return {(*v)[0].get<float>(), (*v)[1].get<float>()};
  Fail(key, "[x, y] numbers", v);
  return fallback;
}

bool JsonReader::ParseColor(const nlohmann::json& v, glm::vec4& out) const {
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    unsigned values[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < (s.size() - 1) / 2; ++i) {
      try {
        std::size_t used = 0;
        values[i] = static_cast<unsigned>(std::stoul(s.substr(1 + 2 * i, 2), &used, 16));
        if (used != 2) return false;
      } catch (...) {
        return false;
      }
    }
    // Hex colours are written as designers pick them (sRGB); the renderer lights in linear space.
    auto linear = [](unsigned channel) {
      const float srgb = static_cast<float>(channel) / 255.0f;
      return srgb <= 0.04045f ? srgb / 12.92f : std::pow((srgb + 0.055f) / 1.055f, 2.4f);
    };
    out = glm::vec4(linear(values[0]), linear(values[1]), linear(values[2]), static_cast<float>(values[3]) / 255.0f);
    return true;
  }
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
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

std::vector<int> JsonReader::IntList(std::string_view key, std::vector<int> fallback, int min) {
  const nlohmann::json* v = Member(key);
  if (!v) return fallback;
  if (!v->is_array() || v->empty()) {
    Fail(key, "a non-empty list of whole numbers", v);
    return fallback;
  }
  std::vector<int> out;
  for (std::size_t i = 0; i < v->size(); ++i) {
    const auto& e = (*v)[i];
    if (!e.is_number_integer() || e.get<long long>() < min) {
      Fail(fmt::format("{}[{}]", key, i), fmt::format("a whole number of at least {}", min), &e);
      return fallback;
    }
    out.push_back(e.get<int>());
  }
  return out;
}

float JsonReader::RequireFloat(std::string_view key, float min, float max) {
  if (!Has(key)) {
    Member(key);
    Fail(key, "a number", nullptr);
    return 0.0f;
  }
  return Float(key, 0.0f, min, max);
}

glm::vec3 JsonReader::RequireVec3(std::string_view key) {
  if (!Has(key)) {
    Member(key);
    Fail(key, "[x, y, z] numbers", nullptr);
    return glm::vec3(0.0f);
  }
  return Vec3(key, glm::vec3(0.0f));
}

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

std::vector<JsonReader> JsonReader::Objects(std::string_view key, bool required, std::size_t minCount) {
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
  if (v->size() < minCount) {
    Fail(key, fmt::format("a list of at least {} entries", minCount), v);
    return out;
  }
  for (std::size_t i = 0; i < v->size(); ++i) {
    std::string path = fmt::format("{}[{}]", Child(key), i);
    if (!(*v)[i].is_object()) {
      _errors->push_back(fmt::format("{}: at {}: expected an object, found {}", _file, path, Describe(&(*v)[i])));
      continue;
    }
    out.push_back(JsonReader(_file, &(*v)[i], path, _errors));
  }
  return out;
}

std::vector<nlohmann::json> JsonReader::Array(std::string_view key) {
  const nlohmann::json* v = Member(key);
  if (!v) return {};
  if (!v->is_array()) {
    Fail(key, "a list", v);
    return {};
  }
  return std::vector<nlohmann::json>(v->begin(), v->end());
}

void JsonReader::Finish() {
  if (!_value || !_value->is_object()) return;
  for (auto it = _value->begin(); it != _value->end(); ++it) {
    if (_seen.find(it.key()) == _seen.end()) {
      _errors->push_back(fmt::format("{}: at {}: unknown key \"{}\" (a typo?)", _file, _path, it.key()));
    }
  }
}

}  // namespace engine
