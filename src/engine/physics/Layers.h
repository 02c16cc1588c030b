#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

/// Bit set of layers: bit n stands for layer n.
using LayerMask = std::uint32_t;

/// The process-wide table of the 32 object layers (names and the collision matrix). The engine
/// names only its built-in layers (0 Default, 1 TransparentFX, 2 Ignore Raycast, 4 Water, 5 UI);
/// the game names its own and wires the matrix once at start; physics reads the matrix before
/// every step.
class Layers {
 public:
  static constexpr int kCount = 32;
  /// Every layer.
  static constexpr LayerMask kAll = 0xFFFFFFFFu;
  /// Every layer but "Ignore Raycast" (2): the mask a plain line-of-sight ray uses.
  static constexpr LayerMask kDefaultRaycastLayers = ~(LayerMask{1} << 2);

  /// Index of the layer called `name`, or -1 when no layer has that name (empty names never match).
  static int NameToLayer(std::string_view name);
  /// Name of `layer`; empty for an unnamed layer or an index outside 0..31.
  static const std::string& LayerToName(int layer);
  /// Renames `layer` (ignored outside 0..31).
  static void SetLayerName(int layer, std::string name);
  /// Mask of the named layers; unknown names add nothing.
  static LayerMask GetMask(std::initializer_list<std::string_view> names);
  /// Mask with only `layer` set (0 outside 0..31).
  static LayerMask MaskOf(int layer);

  /// Lets layers `a` and `b` meet (both ways) or keeps them apart. Indices outside 0..31 are ignored.
  static void SetCollision(int a, int b, bool collide);
  /// Whether objects on `a` and `b` collide and trigger each other; false outside 0..31.
  [[nodiscard]] static bool Collides(int a, int b);
  /// Mask of the layers `layer` meets (0 outside 0..31).
  [[nodiscard]] static LayerMask CollisionMask(int layer);
  /// Grows on every change of the matrix, so physics knows when to filter its pairs again.
  [[nodiscard]] static std::uint64_t version();

  /// Back to the built-in names and an all-on matrix (tests and scene reloads of tools).
  static void ResetToDefaults();
};

}  // namespace engine
