#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/graphics/Mesh.h"

namespace engine {

/// Per-renderer colour overrides (the hit flash writes "_Emission" here).
class MaterialPropertyBlock {
 public:
  void SetColor(const std::string& name, const glm::vec4& color) { _colors[name] = color; }
  [[nodiscard]] glm::vec4 GetColor(const std::string& name, const glm::vec4& fallback = glm::vec4(0.0f)) const {
    auto it = _colors.find(name);
    return it == _colors.end() ? fallback : it->second;
  }
  [[nodiscard]] bool HasColor(const std::string& name) const { return _colors.count(name) > 0; }
  [[nodiscard]] bool empty() const { return _colors.empty(); }

 private:
  std::map<std::string, glm::vec4> _colors;
};

/// Draws a mesh at its object's transform with a base colour (times the vertex colours).
/// The mesh is shared between renderers; `meshVersion` grows when a renderer swaps it.
class MeshRenderer : public Component {
 public:
  std::shared_ptr<const Mesh> mesh;
  glm::vec4 color{1.0f};
  bool castShadows = true;
  bool transparent = false;

  void SetMesh(std::shared_ptr<const Mesh> m) {
    mesh = std::move(m);
    ++meshVersion;
  }
  /// Reads the renderer's current overrides into `block`.
  void GetPropertyBlock(MaterialPropertyBlock& block) const { block = _block; }
  /// Replaces the renderer's overrides with `block`.
  void SetPropertyBlock(const MaterialPropertyBlock& block) { _block = block; }
  [[nodiscard]] const MaterialPropertyBlock& propertyBlock() const { return _block; }

  std::uint64_t meshVersion = 1;

 private:
  MaterialPropertyBlock _block;
};

/// A renderer whose mesh has blend shapes (morph targets) with weights 0..100.
// Final: the renderer tells one apart by its exact type, once per renderer every frame.
class SkinnedMeshRenderer final : public MeshRenderer {
 public:
  static constexpr int kMaxBlendShapes = 4;
  void SetBlendShapeWeight(int index, float weight) {
    if (index >= 0 && index < kMaxBlendShapes) _weights[static_cast<std::size_t>(index)] = weight;
  }
  [[nodiscard]] float GetBlendShapeWeight(int index) const {
    return index >= 0 && index < kMaxBlendShapes ? _weights[static_cast<std::size_t>(index)] : 0.0f;
  }

 private:
  std::array<float, kMaxBlendShapes> _weights{};
};

}  // namespace engine
