// How long a death cut takes on the worker: a body-sized low-poly mesh of about 2000 triangles.

#include <cmath>
#include <cstdint>
#include <numbers>

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include "engine/graphics/Mesh.h"
#include "engine/slicing/MeshSlicer.h"
#include "engine/slicing/SliceService.h"

namespace {

// Flat-shaded UV sphere with its own three vertices per face, like the baked low-poly bodies.
engine::Mesh FacetedSphere(int rings, int segments) {
  engine::Mesh mesh;
  auto at = [&](int ring, int seg) {
    if (ring == 0) return glm::vec3(0, 1, 0);
    if (ring == rings) return glm::vec3(0, -1, 0);
    const double theta = std::numbers::pi * ring / rings;
    const double phi = 2.0 * std::numbers::pi * (seg % segments) / segments;
    return glm::vec3(static_cast<float>(std::sin(theta) * std::cos(phi)), static_cast<float>(std::cos(theta)),
                     static_cast<float>(std::sin(theta) * std::sin(phi)));
  };
  auto face = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    const auto base = static_cast<std::uint32_t>(mesh.positions.size());
    for (const glm::vec3& p : {a, b, c}) {
      mesh.positions.push_back(p);
      mesh.normals.push_back(n);
      mesh.colors.push_back(glm::vec4(0.8f, 0.6f, 0.5f, 1.0f));
    }
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
  };
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      if (r > 0) face(at(r, s), at(r, s + 1), at(r + 1, s));
      if (r < rings - 1) face(at(r, s + 1), at(r + 1, s + 1), at(r + 1, s));
    }
  }
  return mesh;
}

const engine::Plane kSlantedCut = engine::Plane::FromPointNormal({0.05f, 0.1f, 0.0f}, {0.3f, 1.0f, 0.2f});
const glm::vec4 kCapColor(0.7f, 0.1f, 0.1f, 1.0f);

void BM_SliceFacetedSphere(benchmark::State& state) {
  const engine::Mesh mesh = FacetedSphere(32, 32);  // 1984 triangles
  for (auto _ : state) {
    auto cut = engine::MeshSlicer::Slice(mesh, kSlantedCut, kCapColor);
    benchmark::DoNotOptimize(cut);
  }
  state.counters["triangles"] = static_cast<double>(mesh.TriangleCount());
}
BENCHMARK(BM_SliceFacetedSphere)->Unit(benchmark::kMicrosecond);

// Submit to Poll through the worker, copy of the mesh included, as the game pays for it.
void BM_SliceServiceRoundTrip(benchmark::State& state) {
  const engine::Mesh mesh = FacetedSphere(32, 32);
  engine::SliceService service;
  for (auto _ : state) {
    service.Submit(mesh, kSlantedCut, kCapColor, 0);
    service.WaitIdle();
    service.Poll();
    auto done = service.Poll();
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_SliceServiceRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
