/*
 * Keeps one process-wide table of layer names and a symmetric collision matrix with a 32-bit row
 * per layer. Indices are checked on the way in, so a bad one yields an empty name, a zero mask or
 * no change. Resetting or altering the matrix raises a version number that physics compares with
 * the one it last saw.
 */
#include "engine/physics/Layers.h"

#include <array>

namespace engine {
namespace {

struct LayerTable {
  std::array<std::string, Layers::kCount> names;
  std::array<LayerMask, Layers::kCount> matrix{};
  std::uint64_t version = 1;

  LayerTable() { Reset(); }

  void Reset() {
    names = {};
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    // 3 and 6..31 are the game's to name.
    matrix.fill(Layers::kAll);
    ++version;
  }
};

LayerTable& Table() {
  static LayerTable table;
  return table;
}

bool InRange(int layer) { return layer >= 0 && layer < Layers::kCount; }

// LayerToName returns a reference, so the empty answer needs storage that outlives the call.
const std::string kNoName;

}  // namespace

int Layers::NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  const auto& names = Table().names;
  for (int i = 0; i < kCount; ++i) {
    if (names[static_cast<std::size_t>(i)] == name) return i;
  }
  return -1;
}

const std::string& Layers::LayerToName(int layer) {
  return InRange(layer) ? Table().names[static_cast<std::size_t>(layer)] : kNoName;
}

void Layers::SetLayerName(int layer, std::string name) {
  if (InRange(layer)) Table().names[static_cast<std::size_t>(layer)] = std::move(name);
}

LayerMask Layers::GetMask(std::initializer_list<std::string_view> names) {
  LayerMask mask = 0;
  // An unknown name gives -1, for which MaskOf returns 0, so "Water" plus a misspelt name is still
  // 1 << 4 = 16.
  for (std::string_view name : names) mask |= MaskOf(NameToLayer(name));
  return mask;
}

LayerMask Layers::MaskOf(int layer) { return InRange(layer) ? LayerMask{1} << layer : 0; }

void Layers::SetCollision(int a, int b, bool collide) {
  if (!InRange(a) || !InRange(b)) return;
  LayerTable& t = Table();
  auto& rowA = t.matrix[static_cast<std::size_t>(a)];
  auto& rowB = t.matrix[static_cast<std::size_t>(b)];
  // The matrix stays symmetric, so comparing one row is enough to tell whether the pair changed;
  // repeating a setting leaves the version alone and causes no new filtering.
  const LayerMask before = rowA;
  if (collide) {
    rowA |= MaskOf(b);
    rowB |= MaskOf(a);
  } else {
    rowA &= ~MaskOf(b);
    rowB &= ~MaskOf(a);
  }
  if (rowA != before) ++t.version;
}

bool Layers::Collides(int a, int b) { return (CollisionMask(a) & MaskOf(b)) != 0; }

LayerMask Layers::CollisionMask(int layer) {
  return InRange(layer) ? Table().matrix[static_cast<std::size_t>(layer)] : 0;
}

std::uint64_t Layers::version() { return Table().version; }

void Layers::ResetToDefaults() { Table().Reset(); }

}  // namespace engine
