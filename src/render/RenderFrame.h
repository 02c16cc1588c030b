#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/graphics/Mesh.h"

namespace render {

/// Perspective camera in the left-handed world (+x right, +y up, +z forward). With an identity
/// rotation it looks along +z with +y up.
struct CameraView {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float verticalFovDegrees = 50.0f;  ///< Full vertical field of view, degrees.
  float nearPlane = 0.3f;            ///< Metres, > 0.
  float farPlane = 200.0f;           ///< Metres, > nearPlane.

  /// Direction the camera looks along (unit).
  [[nodiscard]] glm::vec3 Forward() const { return rotation * glm::vec3(0, 0, 1); }
  /// World-to-view matrix (view space: +x right, +y up, +z into the screen).
  [[nodiscard]] glm::mat4 View() const {
    return glm::lookAtLH(position, position + Forward(), rotation * glm::vec3(0, 1, 0));
  }
  /// View-to-clip matrix for `aspect` = width / height (GL depth range -1..1).
  [[nodiscard]] glm::mat4 Projection(float aspect) const {
    return glm::perspectiveLH_NO(glm::radians(verticalFovDegrees), aspect, nearPlane, farPlane);
  }
  /// Rotation that looks from `from` towards `target` keeping +y up; identity if they coincide.
  static glm::quat LookRotation(glm::vec3 from, glm::vec3 target) {
    const glm::vec3 d = target - from;
    if (glm::dot(d, d) < 1e-12f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return glm::quatLookAtLH(glm::normalize(d), glm::vec3(0, 1, 0));
  }
};

/// The sun plus the sky's ambient light. Colours are linear RGB.
struct DirectionalLight {
  glm::vec3 direction = glm::normalize(glm::vec3(0.4f, -1.0f, 0.5f));  ///< Where the light travels (need not be unit).
  glm::vec3 color{1.0f, 0.96f, 0.88f};
  float intensity = 0.75f;  ///< Multiplies `color`; 0 leaves only ambient and emission.
  // Sun plus sky add up to about 1 on a face turned to the sun, so bright albedos do not clip.
  glm::vec3 skyColor{0.36f, 0.42f, 0.52f};     ///< Ambient from above (normals pointing +y).
  glm::vec3 groundColor{0.24f, 0.21f, 0.18f};  ///< Ambient from below (normals pointing -y).
  float ambientIntensity = 1.0f;
  float shadowStrength = 0.8f;  ///< 0 no shadows, 1 shadowed areas get ambient only.
};

/// Region the shadow map covers: a sphere around `center`. A radius <= 0 fits it to the items
/// that cast shadows.
struct ShadowArea {
  glm::vec3 center{0.0f};
  float radius = 0.0f;  ///< Metres.
};

/// Linear distance fog towards `color`; off when `end` <= `start`.
struct Fog {
  glm::vec3 color{0.45f, 0.68f, 0.92f};
  float start = 40.0f;  ///< Metres from the camera where fog begins.
  float end = 140.0f;   ///< Metres where only fog remains.
};

/// One mesh to draw. The renderer keeps its GPU copy keyed by (mesh, meshVersion): bump the
/// version whenever the mesh's contents change, or the old upload is drawn.
struct DrawItem {
  const engine::Mesh* mesh = nullptr;  ///< Not owned; null items are skipped.
  std::uint64_t meshVersion = 0;
  glm::mat4 model{1.0f};                ///< Local-to-world.
  glm::vec4 baseColor{1.0f};            ///< Multiplies vertex colours (linear RGBA); alpha is opacity.
  glm::vec4 emission{0.0f};             ///< rgb glow added after lighting, scaled by w; w = 0 means none.
  float blendWeights[4] = {0, 0, 0, 0};  ///< Weights of the mesh's first four blend shapes, 0..100.
  bool castShadow = true;
  bool transparent = false;  ///< Drawn after opaque items, back to front, blended by alpha.
  /// Transparent items sharing a non-zero group (the pieces of one particle burst) are sorted
  /// as one unit, back to front inside it, so they can go to the GPU as one draw.
  std::uint32_t group = 0;
  /// Transparent items draw in rising order, each order back to front (sword trails go last).
  int order = 0;
};

/// Everything one frame shows: filled by the game, consumed by Renderer::Render.
struct RenderFrame {
  CameraView camera;
  DirectionalLight light;
  ShadowArea shadowArea;
  Fog fog;
  glm::vec3 clearColor{0.45f, 0.68f, 0.92f};  ///< Sky behind everything (linear RGB).
  float saturation = 0.0f;  ///< Colour adjustment, -100 (grey) .. 0 (unchanged) .. 100 (doubled).
  float vignette = 0.18f;   ///< Darkening towards the screen corners, 0..1.
  /// Its shadow casters and light are those of the frame drawn just before it: the renderer keeps
  /// the shadow map that frame drew instead of drawing it again.
  bool shadowsAsLast = false;
  std::vector<DrawItem> items;
};

}  // namespace render
