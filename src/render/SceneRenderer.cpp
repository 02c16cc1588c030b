/*
 * Flattens a scene into the draw items, camera view, fog, shadow area and saturation of one frame.
 * Build settles the camera first, because fog, shadows, particles, trails and arrows are worked
 * out from that view, then adds mesh renderers, particles, trails and arrows in turn. Particles
 * are computed afresh from the clock, while trails keep their points between frames. Each Build
 * raises a frame counter, and its stamp on held meshes and trails tells which are still in use, so
 * ReleaseUnused belongs after a Build. Items carry plain mesh pointers, which stay good only while
 * this object holds or owns those meshes.
 */
#include "render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/MeshFactory.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/graphics/TrailRenderer.h"
#include "engine/graphics/WaypointIndicator.h"
#include "render/UiLayout.h"

namespace render {
namespace {

using engine::MeshFactory;
using Preset = engine::ParticleEffect::Preset;

constexpr float kPi = 3.14159265358979f;
constexpr int kMaxParticles = 48;
constexpr float kTrailBreak = 4.0f;      // metres: a longer jump (respawn, teleport) starts a new streak
constexpr float kTrailMinStep = 0.02f;   // metres between kept points

// SplitMix64: small, fast and the same everywhere, so a burst looks the same every time.
struct Dice {
  // Each draw advances this state, so adding, removing or reordering draws changes the numbers
  // that follow for the same seed.
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the top 24 bits, which a float holds exactly, so the result lies in [0, 1) and can't
  // round up to 1.
  float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
  // An even height plus an even angle spreads points evenly over a unit sphere. The max guards the
  // root against a tiny negative number from rounding. The even height goes into y, the axis the
  // presets fold upwards.
  glm::vec3 OnSphere() {
    const float z = Range(-1.0f, 1.0f), a = Range(0.0f, 2.0f * kPi);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), z, r * std::sin(a)};
  }
};

// Copies the bit pattern rather than converting the value, so start times a fraction of a second
// apart still give different seeds.
std::uint64_t Bits(double d) {
  std::uint64_t u = 0;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// Read right to left: scale in the shape's own axes, then rotate, then move. Stretching z before
// the turn is what lets streaks lie along their flight.
glm::mat4 Compose(glm::vec3 p, glm::quat q, glm::vec3 s) {
  return glm::translate(glm::mat4(1.0f), p) * glm::mat4_cast(q) * glm::scale(glm::mat4(1.0f), s);
}

// Turns +z towards dir. A vector too short to normalise gives no rotation, and a direction within
// about 11 degrees of vertical takes x as its up vector, since the cross product with y would
// nearly vanish.
glm::quat Facing(glm::vec3 dir) {
  if (glm::dot(dir, dir) < 1e-10f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 d = glm::normalize(dir);
  const glm::vec3 up = std::abs(d.y) > 0.98f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  return glm::quatLookAtLH(d, up);
}

}  // namespace

// The diamond is turned by 45 degrees before it is stretched in y; the other way round it would
// come out as a skewed shape instead of a tall diamond.
SceneRenderer::SceneRenderer()
    : _sphere(MeshFactory::Icosphere(0.5f, 0)),
      _cube(MeshFactory::Box({1.0f, 1.0f, 1.0f})),
      _quad(MeshFactory::Quad({1.0f, 1.0f})),
      _diamond(MeshFactory::Merge({{MeshFactory::Quad({0.75f, 0.75f}),
                                    glm::scale(glm::mat4(1.0f), {1.0f, 1.45f, 1.0f}) *
                                        glm::rotate(glm::mat4(1.0f), kPi * 0.25f, {0, 0, 1})}})),
      _ring(MeshFactory::Torus(1.0f, 0.07f, 32, 4)) {}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::Build(const engine::Scene& scene, glm::vec2 viewport, RenderFrame& frame) {
  // Raised before anything is stamped, so a mesh or trail not met during this call keeps an older
  // number and counts as unused.
  ++_frame;
  frame.items.clear();

  // The camera: the one tagged MainCamera, else the first.
  engine::Camera* camera = nullptr;
  for (engine::Camera* c : scene.FindObjectsOfType<engine::Camera>()) {
    if (!camera || c->CompareTag("MainCamera")) camera = c;
    if (c->CompareTag("MainCamera")) break;
  }
  _foundCamera = camera != nullptr;
  CameraView& view = frame.camera;
  if (camera) {
    view.position = camera->transform().position();
    view.rotation = camera->transform().rotation();
    // The clamp keeps the half angle well under 90 degrees, where the tangents below would run off
    // to infinity.
    view.verticalFovDegrees = std::clamp(camera->fieldOfView, 5.0f, 150.0f);
    // Wide windows get a smaller vertical angle, so the viewport shapes the view as well as the
    // arrows. With 1600 by 800, narrowing 1 and 60 degrees, narrow is 0.5, half is 0.577 * 0.5 =
    // 0.289 and the angle becomes about 32 degrees; the horizontal view is then the 60 degrees
    // asked for. Smaller narrowing values give a part of that effect.
    if (viewport.x > viewport.y && viewport.y > 0.0f && camera->landscapeNarrowing > 0.0f) {
      const float narrow = std::pow(viewport.y / viewport.x, std::min(camera->landscapeNarrowing, 1.0f));
      const float half = std::tan(glm::radians(view.verticalFovDegrees) * 0.5f) * narrow;
      view.verticalFovDegrees = glm::degrees(2.0f * std::atan(half));
    }
    // Near stays above zero and far at least 1 beyond it, so the projection never divides by an
    // empty depth range.
    view.nearPlane = std::max(0.01f, camera->nearClip);
    view.farPlane = std::max(view.nearPlane + 1.0f, camera->farClip);
    frame.clearColor = glm::vec3(camera->backgroundColor);
  } else {
    // Starts from the defaults so nothing of an earlier camera lingers in a reused frame. The
    // clear colour isn't touched here and stays as the caller's frame had it.
    view = CameraView{};
    view.position = {0.0f, 14.0f, -11.0f};
    view.rotation = CameraView::LookRotation(view.position, glm::vec3(0.0f));
  }
  // Taken after the camera branch, so distant things fade into the same colour the background is
  // cleared to.
  frame.fog.color = frame.clearColor;
  frame.fog.start = 45.0f;
  frame.fog.end = std::min(view.farPlane, 170.0f);

  // Shadows cover the ground the camera looks at.
  const glm::vec3 forward = view.Forward();
  float distance = 20.0f;
  // Follows the view ray down to y = 0. The fallback camera at height 14 has forward.y of about
  // -0.786, giving 17.8, which lands on the origin. A level or rising view never meets the ground
  // ahead, so it keeps the 20 set above, and shallow views stop at 80.
  if (forward.y < -0.05f) distance = std::min(view.position.y / -forward.y, 80.0f);
  glm::vec3 centre = view.position + forward * distance;
  centre.y = 0.0f;
  const float halfFov = glm::radians(view.verticalFovDegrees) * 0.5f;
  // Grows with what the view spans at that distance: 17.8 away at 60 degrees gives 17.8 * 0.577 *
  // 1.8, about 18.5. The limits stop the area from getting too small close up or too coarse far
  // out.
  frame.shadowArea = {centre, std::clamp(distance * std::tan(halfFov) * 1.8f, 10.0f, 45.0f)};

  const auto* volume = scene.FindObjectOfType<engine::PostProcessVolume>();
  frame.saturation = volume ? volume->saturation : 0.0f;

  scene.CollectObjectsOfType(_renderers);
  const engine::Mesh* lastHeld = nullptr;
  for (const engine::MeshRenderer* r : _renderers) {
    if (!r->mesh || r->mesh->Empty()) continue;
    DrawItem item;
    item.mesh = r->mesh.get();
    item.meshVersion = r->meshVersion;
    item.model = r->transform().localToWorldMatrix();
    item.baseColor = r->color;
    const engine::MaterialPropertyBlock& block = r->propertyBlock();
    // The block's alpha is dropped and w set to 1; w is the slot where particles put their glow.
    if (!block.empty() && block.HasColor("_Emission")) item.emission = glm::vec4(glm::vec3(block.GetColor("_Emission")), 1.0f);
    // Matches the exact type, which makes the static_cast valid. A class derived from
    // SkinnedMeshRenderer would not pass and would be drawn without its blend weights.
    if (typeid(*r) == typeid(engine::SkinnedMeshRenderer)) {
      const auto* skinned = static_cast<const engine::SkinnedMeshRenderer*>(r);
      for (int i = 0; i < engine::SkinnedMeshRenderer::kMaxBlendShapes; ++i) {
        item.blendWeights[i] = skinned->GetBlendShapeWeight(i);
      }
    }
    item.castShadow = r->castShadows;
    // A colour that lets anything through makes the item transparent even when the renderer isn't
    // flagged so.
    item.transparent = r->transparent || r->color.a < 0.999f;
    frame.items.push_back(item);
    // The item is already in the list; this skips just the map lookup, as the mesh got its stamp
    // for this frame from the renderer before.
    if (item.mesh == lastHeld) continue;  // renderers made one after another often share a mesh
    lastHeld = item.mesh;
    Held& held = _held[item.mesh];
    // The shared pointer is copied at the first sighting only. From then on the mesh outlives its
    // renderers until ReleaseUnused lets it go.
    if (!held.mesh) held.mesh = r->mesh;
    held.seen = _frame;
  }

  // Particles run on unscaledTime, the clock their startedAt is compared with, while BuildTrails
  // reads time(). The two must not be mixed.
  const double now = scene.time().unscaledTime();
  // Groups count from 1 for each playing effect, leaving 0 to callers of AppendParticles who pass
  // none.
  std::uint32_t group = 0;
  for (engine::ParticleEffect* p : scene.FindObjectsOfType<engine::ParticleEffect>()) {
    if (p->isPlaying()) AppendParticles(*p, now, view, frame.items, ++group);
  }
  BuildTrails(scene, view, frame);
  BuildArrows(scene, view, viewport);
}

// Drops the meshes that the latest Build did not stamp. The callback runs before the erase because
// the erase may free the mesh, and erase hands back the next valid iterator.
void SceneRenderer::ReleaseUnused(const std::function<void(const engine::Mesh*)>& forget) {
  for (auto it = _held.begin(); it != _held.end();) {
    if (it->second.seen == _frame) {
      ++it;
      continue;
    }
    if (forget) forget(it->first);
    it = _held.erase(it);
  }
}

// Nothing is stored per particle: position, size and colour follow from the effect's age and a
// seeded generator, so any moment can be drawn without the ones before it.
void SceneRenderer::AppendParticles(const engine::ParticleEffect& effect, double now, const CameraView& camera,
                                    std::vector<DrawItem>& out, std::uint32_t group) const {
  // The floor keeps the divisions by duration below finite when an effect has a duration of zero.
  const float duration = std::max(effect.duration, 0.05f);
  double age = now - effect.startedAt();
  if (age < 0.0) return;
  std::uint64_t cycle = 0;
  // With duration 2 and age 5, cycle becomes 2 and age 1. An effect that doesn't loop draws
  // nothing once its duration is over.
  if (effect.looping) {
    cycle = static_cast<std::uint64_t>(age / duration);
    age -= static_cast<double>(cycle) * duration;
  } else if (age >= duration) {
    return;
  }
  // Narrowed to float after whole cycles are taken off, so a loop that has run for hours still
  // moves smoothly.
  const float a = static_cast<float>(age);
  const glm::vec3 origin = effect.transform().position();
  const glm::vec3 rgb(effect.color);
  const float opacity = std::clamp(effect.color.a, 0.0f, 1.0f);
  const int count = std::clamp(effect.particleCount, 0, kMaxParticles);
  // Mixes start time, instance and cycle, so two effects started together differ and each loop
  // throws a new pattern. The id goes through 32 bits unsigned, or a negative one would fill the
  // upper half with ones. The cycle sits in the top 16 bits and so repeats after 65536 loops.
  const std::uint64_t seed = Bits(effect.startedAt()) * 0x2545F4914F6CDD1Dull ^
                             static_cast<std::uint64_t>(static_cast<std::uint32_t>(effect.GetInstanceID())) ^
                             (cycle << 48);

  // Fades by the preset's alpha times the effect's own, and marks each item transparent and
  // without a shadow. The mesh must be one of this object's shapes, as its address is stored.
  const auto emit = [&](const engine::Mesh& mesh, glm::mat4 model, glm::vec3 colour, float alpha, float glow) {
    DrawItem item;
    item.mesh = &mesh;
    item.model = model;
    item.baseColor = glm::vec4(colour, std::clamp(alpha, 0.0f, 1.0f) * opacity);
    item.emission = glm::vec4(colour, glow);
    item.castShadow = false;
    item.transparent = true;
    item.group = group;
    out.push_back(item);
  };
  // Spins in the shape's own plane first, then takes the camera's rotation, so it keeps facing the
  // viewer while it rolls.
  const auto billboard = [&](float spin) { return camera.rotation * glm::angleAxis(spin, glm::vec3(0, 0, 1)); };

  if (effect.preset == Preset::Explosion) {
    // The flash: a bright ball swelling and fading over the first third.
    const float u = a / (duration * 0.35f);
    if (u < 1.0f) {
      // The root makes it swell quickly at first: a quarter of the way through, the scale is
      // already 1.9 on its way from 0.6 to 3.2.
      const float s = 0.6f + 2.6f * std::sqrt(u);
      emit(_sphere, Compose(origin + glm::vec3(0, 0.8f, 0), glm::quat(1, 0, 0, 0), glm::vec3(s)),
           glm::mix(glm::vec3(1.0f, 0.95f, 0.7f), rgb, 0.3f), 0.7f * (1.0f - u), 1.6f);
    }
  }

  if (effect.preset == Preset::Splash) {
    // A white churn where the body broke the surface, then rings spreading out over it.
    const glm::vec3 surface = origin + glm::vec3(0.0f, 0.07f, 0.0f);
    const glm::vec3 foam = glm::mix(rgb, glm::vec3(1.0f), 0.6f);
    const float churn = a / (duration * 0.3f);
    if (churn < 1.0f) {
      const float s = 0.9f + 1.3f * std::sqrt(churn);
      emit(_sphere, Compose(surface, glm::quat(1, 0, 0, 0), glm::vec3(s, 0.18f * (1.0f - churn), s)), foam,
           0.85f * (1.0f - churn), 0.5f);
    }
    for (int k = 0; k < 3; ++k) {
      // Each ring starts 0.16 of the duration after the one before and lasts 0.75 of it. The third
      // starts at 0.32, so the effect's end stops it at u of about 0.91, when its alpha is down to
      // about 0.03.
      const float u = (a - 0.16f * duration * static_cast<float>(k)) / (duration * 0.75f);
      if (u < 0.0f || u >= 1.0f) continue;
      // Later rings reach less far (2.75, 2.35, then 1.95), so they stay inside the earlier ones.
      const float radius = 0.35f + (2.4f - 0.4f * static_cast<float>(k)) * std::sqrt(u);
      emit(_ring, Compose(surface, glm::quat(1, 0, 0, 0), glm::vec3(radius, 1.0f, radius)), foam,
           0.9f * std::pow(1.0f - u, 1.5f), 0.45f);
    }
  }

  for (int i = 0; i < count; ++i) {
    // Each particle has its own generator, so the draws or early exit of one don't shift the
    // others.
    Dice dice{seed + static_cast<std::uint64_t>(i) * 0x632BE59BD9B4E019ull};
    float life = duration, delay = 0.0f;
    // For the delayed presets the longest delay and life add up to the duration (0.4 + 0.6, 0.3 +
    // 0.7, 0.6 + 0.4), so no particle is cut off midway. These draws come before those of the
    // second switch and are part of its pattern.
    switch (effect.preset) {
      case Preset::Hit: life = duration * dice.Range(0.35f, 0.6f); break;
      case Preset::Heal: delay = dice.Range(0.0f, 0.4f) * duration; life = duration * dice.Range(0.45f, 0.6f); break;
      case Preset::Respawn: delay = dice.Range(0.0f, 0.3f) * duration; life = duration * 0.7f; break;
      case Preset::Sparkle: delay = dice.Range(0.0f, 0.6f) * duration; life = duration * dice.Range(0.3f, 0.4f); break;
      default: life = duration * dice.Range(0.7f, 1.0f); break;
    }
    const float t = a - delay;
    // Not born yet or already gone. Past this line u lies in [0, 1), which the fades and powers
    // below rely on.
    if (t < 0.0f || t >= life) continue;
    const float u = t / life;

    switch (effect.preset) {
      case Preset::Burst: {
        glm::vec3 dir = dice.OnSphere();
        // Folds the lower half of the sphere up and lifts it, so y is 0.2 to 1 before normalising
        // and nothing shoots into the ground.
        dir.y = std::abs(dir.y) * 0.8f + 0.2f;
        dir = glm::normalize(dir);
        const float speed = dice.Range(3.0f, 6.0f);
        const glm::vec3 p = origin + glm::vec3(0, 0.6f, 0) + dir * speed * t * (1.0f - 0.35f * u) -
                            glm::vec3(0, 3.0f * t * t, 0);
        const float s = dice.Range(0.16f, 0.28f) * std::pow(1.0f - u, 0.7f);
        emit(_sphere, Compose(p, glm::quat(1, 0, 0, 0), glm::vec3(s)), rgb, 1.0f - u * u * u, 0.35f);
        break;
      }
      case Preset::Hit: {
        glm::vec3 dir = dice.OnSphere();
        dir.y = dice.Range(0.1f, 0.6f);
        dir = glm::normalize(dir);
        const float speed = dice.Range(5.0f, 9.0f);
        // This is the slope of the path on the next line, 4.5 t² falling giving 9 t, so the streak
        // points along its flight. Change both numbers together.
        const glm::vec3 velocity = dir * speed - glm::vec3(0, 9.0f * t, 0);
        const glm::vec3 p = origin + glm::vec3(0, 1.0f, 0) + dir * speed * t - glm::vec3(0, 4.5f * t * t, 0);
        // The length lies on z, the axis Facing turns, and shrinks from 0.40 to 0.05 over the
        // life.
        const glm::vec3 s(0.07f, 0.07f, 0.05f + 0.35f * (1.0f - u));
        emit(_cube, Compose(p, Facing(velocity), s), glm::mix(rgb, glm::vec3(1.0f), 0.45f), 1.0f - u, 1.2f);
        break;
      }
      case Preset::Break: {
        const float angle = dice.Range(0.0f, 2.0f * kPi);
        // The sideways part has length 1, so y of 0.6 to 1.4 means a launch between about 31 and
        // 54 degrees.
        const glm::vec3 dir = glm::normalize(glm::vec3(std::cos(angle), dice.Range(0.6f, 1.4f), std::sin(angle)));
        const float speed = dice.Range(2.5f, 5.0f);
        const float size = dice.Range(0.16f, 0.34f);
        glm::vec3 p = origin + glm::vec3(0, 0.5f, 0) + dir * speed * t - glm::vec3(0, 7.0f * t * t, 0);
        p.y = std::max(p.y, origin.y + size * 0.5f);  // chunks come to rest on the ground
        const glm::vec3 axis = glm::normalize(dice.OnSphere() + glm::vec3(0.0f, 0.0f, 0.01f));
        const glm::quat spin = glm::angleAxis(dice.Range(5.0f, 12.0f) * t, axis);
        const float shade = dice.Range(0.75f, 1.1f);
        // Solid for three quarters of the life, then a straight fade: u = 0.875 gives 0.5.
        const float alpha = u < 0.75f ? 1.0f : 1.0f - (u - 0.75f) / 0.25f;
        emit(_cube, Compose(p, spin, glm::vec3(size)), rgb * shade, alpha, 0.0f);
        break;
      }
      case Preset::Heal: {
        const float angle = dice.Range(0.0f, 2.0f * kPi) + t * 2.5f;
        const float radius = dice.Range(0.45f, 0.9f);
        const glm::vec3 p = origin + glm::vec3(std::cos(angle) * radius, 0.2f + dice.Range(0.0f, 0.6f) + t * 1.8f,
                                               std::sin(angle) * radius);
        // The sine is zero at both ends of the life, so a diamond grows in and shrinks away
        // without popping.
        const float s = dice.Range(0.2f, 0.32f) * std::sin(kPi * u);
        emit(_diamond, Compose(p, billboard(0.0f), glm::vec3(s)), rgb, 0.9f, 0.45f);
        break;
      }
      case Preset::Respawn: {
        const float angle = dice.Range(0.0f, 2.0f * kPi) + t * 5.0f;
        // The circle tightens from 1.4 to 0.2 while the angle turns, which winds the particles
        // into a rising spiral.
        const float radius = 1.2f * (1.0f - u) + 0.2f;
        const glm::vec3 p = origin + glm::vec3(std::cos(angle) * radius, u * 3.0f * dice.Range(0.6f, 1.0f),
                                               std::sin(angle) * radius);
        emit(_sphere, Compose(p, glm::quat(1, 0, 0, 0), glm::vec3(0.16f * (1.0f - 0.5f * u))), rgb, 1.0f - u * u, 1.2f);
        break;
      }
      case Preset::Explosion: {
        glm::vec3 dir = dice.OnSphere();
        dir.y = std::abs(dir.y) * 0.7f + 0.15f;
        dir = glm::normalize(dir);
        const float reach = dice.Range(1.5f, 3.5f);
        // Halfway through its life a puff has covered 0.75 of its reach.
        const float eased = 1.0f - (1.0f - u) * (1.0f - u);  // fast out, then hangs in the air
        const glm::vec3 p = origin + glm::vec3(0, 0.8f, 0) + dir * reach * eased + glm::vec3(0, 0.6f * u, 0);
        const float s = dice.Range(0.35f, 0.7f) * (0.6f + 1.2f * u) * (1.0f - u * u);
        // Pale yellow turns into the effect's colour by u = 0.5; from there the next line mixes in
        // grey, up to 0.8 at the end.
        glm::vec3 c = glm::mix(glm::vec3(1.0f, 0.93f, 0.55f), rgb, std::min(1.0f, u * 2.0f));
        c = glm::mix(c, glm::vec3(0.22f, 0.2f, 0.2f), std::max(0.0f, u - 0.5f) * 1.6f);
        emit(_sphere, Compose(p, glm::quat(1, 0, 0, 0), glm::vec3(s)), c, 1.0f - u * u, 1.5f * (1.0f - u));
        break;
      }
      case Preset::Splash: {
        // One in three climbs in the central column, the rest make the crown that opens outwards.
        const bool column = i % 3 == 0;
        const float angle = dice.Range(0.0f, 2.0f * kPi);
        const glm::vec3 away(std::cos(angle), 0.0f, std::sin(angle));
        const float rise = column ? dice.Range(5.5f, 8.0f) : dice.Range(3.0f, 5.0f);
        const float spread = column ? dice.Range(0.2f, 0.9f) : dice.Range(1.4f, 3.0f);
        constexpr float kGravity = 14.0f;
        // Velocity and position share kGravity so that the drop points along its arc. A rise of 7
        // peaks after 0.5 s at 0.1 + 3.5 - 1.75 = 1.85 above the origin.
        const glm::vec3 velocity = away * spread + glm::vec3(0.0f, rise - kGravity * t, 0.0f);
        const glm::vec3 p = origin + away * (column ? 0.15f : 0.45f) + away * spread * t +
                            glm::vec3(0.0f, 0.1f + rise * t - 0.5f * kGravity * t * t, 0.0f);
        // This leaves the switch, not the loop, so the remaining drops are still drawn.
        if (p.y < origin.y) break;  // back in the water
        const float s = dice.Range(0.14f, 0.26f) * (column ? 1.2f : 1.0f) * (1.0f - 0.4f * u);
        emit(_sphere, Compose(p, Facing(velocity), glm::vec3(s, s, s * 1.8f)),
             glm::mix(rgb, glm::vec3(1.0f), dice.Range(0.0f, 0.5f)), 0.95f * (1.0f - u * u * u), 0.4f);
        break;
      }
      case Preset::Sparkle: {
        const glm::vec3 p = origin + glm::vec3(0, 1.0f, 0) + dice.OnSphere() * dice.Range(0.3f, 1.1f) +
                            glm::vec3(0, 0.3f * t, 0);
        const float s = 0.22f * std::sin(kPi * u);
        emit(_diamond, Compose(p, billboard(dice.Range(-0.4f, 0.4f) + t * 2.0f), glm::vec3(s)),
             glm::mix(rgb, glm::vec3(1.0f), 0.15f), 1.0f, 0.6f);
        break;
      }
    }
  }
}

// Works in two passes: first the stored points of each trail are aged and extended, then the
// ribbons are rebuilt from them, since their sides depend on where the camera is now.
void SceneRenderer::BuildTrails(const engine::Scene& scene, const CameraView& camera, RenderFrame& frame) {
  const double now = scene.time().time();
  struct Streak {
    const Trail* trail;
    const engine::TrailRenderer* renderer;
    float depth;
  };
  std::vector<Streak> streaks;
  const glm::vec3 forward = camera.Forward();
  for (engine::TrailRenderer* tr : scene.FindObjectsOfType<engine::TrailRenderer>()) {
    Trail& trail = _trails[tr->GetInstanceID()];
    trail.seen = _frame;
    const float lifetime = std::max(tr->lifetime, 0.01f);
    while (!trail.points.empty() && (now - trail.points.front().time > lifetime || now < trail.points.front().time)) {
      trail.points.pop_front();  // aged out (or the clock restarted with a new scene)
    }
    // When emitting stops, the points already there stay and age out, so the streak fades instead
    // of vanishing.
    if (tr->emitting) {
      const glm::vec3 p = tr->transform().position();
      if (!trail.points.empty() && glm::distance(trail.points.back().position, p) > kTrailBreak) trail.points.clear();
      if (trail.points.empty() || glm::distance(trail.points.back().position, p) > kTrailMinStep) {
        trail.points.push_back({p, now});
      } else {
        trail.points.back().time = now;  // standing still: keep the head fresh
      }
    }
    // One point makes no segment; the trail stays stored and can grow next frame.
    if (trail.points.size() < 2) continue;
    const glm::vec3 middle = (trail.points.front().position + trail.points.back().position) * 0.5f;
    // Depth is measured along the view direction at the midpoint of the streak's two ends. Keeping
    // the trail's address is fine: unordered_map doesn't move its elements, and the erase below
    // spares those stamped this frame.
    streaks.push_back({&trail, tr, glm::dot(middle - camera.position, forward)});
  }
  std::erase_if(_trails, [this](const auto& entry) { return entry.second.seen != _frame; });

  // Far streaks first, so the near ones blend over them inside the shared mesh.
  std::stable_sort(streaks.begin(), streaks.end(), [](const Streak& a, const Streak& b) { return a.depth > b.depth; });
  // Clearing keeps the storage and the ribbon's address. A ribbon whose colour is out of use stays
  // in the list, empty, and is passed over when items are made.
  for (auto& ribbon : _ribbons) {
    engine::Mesh& m = ribbon->mesh;
    m.positions.clear();
    m.normals.clear();
    m.colors.clear();
    m.indices.clear();
  }
  for (const Streak& streak : streaks) {
    const engine::TrailRenderer& tr = *streak.renderer;
    const std::deque<Trail::Point>& points = streak.trail->points;
    const glm::vec4 color(glm::vec3(tr.color), std::clamp(tr.color.a, 0.0f, 1.0f));
    auto it = std::find_if(_ribbons.begin(), _ribbons.end(), [&](const auto& r) { return r->color == color; });
    if (it == _ribbons.end()) {
      _ribbons.push_back(std::make_unique<Ribbon>());
      _ribbons.back()->color = color;
      it = _ribbons.end() - 1;
    }
    engine::Mesh& m = (*it)->mesh;

    const float lifetime = std::max(tr.lifetime, 0.01f);
    float width = tr.width;
    // A TrailEffect on the object or above it scales the width, with a negative scale counting as
    // zero.
    if (const auto* fx = tr.gameObject().GetComponentInParent<engine::TrailEffect>()) width *= std::max(fx->scale.x, 0.0f);
    const std::size_t n = points.size();
    // Where this streak's vertices begin in the shared mesh; its indices must be offset by this.
    const auto first = static_cast<std::uint32_t>(m.positions.size());
    for (std::size_t i = 0; i < n; ++i) {
      const glm::vec3 p = points[i].position;
      // Uses the neighbours on both sides, or one at the ends: with four points, the first takes 1
      // - 0 and the last 3 - 2.
      const glm::vec3 tangent = points[std::min(i + 1, n - 1)].position - points[i > 0 ? i - 1 : 0].position;
      const glm::vec3 toCamera = camera.position - p;
      // At right angles to both the streak and the line to the camera, so the ribbon turns its
      // flat side to the viewer. Looking straight along the streak leaves no such direction, hence
      // the fallback.
      glm::vec3 side = glm::cross(tangent, toCamera);
      side = glm::dot(side, side) > 1e-10f ? glm::normalize(side) : glm::vec3(0, 1, 0);
      // Fresh points are wide and opaque; old ones thin out and fade.
      const float fresh = std::clamp(1.0f - static_cast<float>(now - points[i].time) / lifetime, 0.0f, 1.0f);
      // Width 0.4 at half the lifetime gives 0.5 * 0.4 * 0.625 = 0.125 to each side, with alpha
      // 0.25. The oldest points keep a quarter of the width.
      const float half = 0.5f * width * (0.25f + 0.75f * fresh);
      const glm::vec4 colour(1.0f, 1.0f, 1.0f, fresh * fresh);
      const glm::vec3 normal = glm::dot(toCamera, toCamera) > 1e-10f ? glm::normalize(toCamera) : glm::vec3(0, 1, 0);
      for (const float sgn : {-1.0f, 1.0f}) {
        m.positions.push_back(p + side * (half * sgn));
        m.normals.push_back(normal);
        m.colors.push_back(colour);
      }
      if (i + 1 < n) {
        // Two vertices per point: b and b + 1 belong to this one, b + 2 and b + 3 to the next.
        const auto b = first + static_cast<std::uint32_t>(i * 2);
        // Both windings: the streak is seen from either side as it sweeps round.
        for (const std::uint32_t idx : {b, b + 1, b + 2, b + 1, b + 3, b + 2, b, b + 2, b + 1, b + 1, b + 2, b + 3}) {
          m.indices.push_back(idx);
        }
      }
    }
  }
  for (const auto& ribbon : _ribbons) {
    if (ribbon->mesh.Empty()) continue;
    DrawItem item;
    item.mesh = &ribbon->mesh;
    // Versions never repeat, so the renderer sends the ribbon again every frame it changes.
    item.meshVersion = ++_ribbonVersion;
    item.baseColor = ribbon->color;
    item.emission = glm::vec4(glm::vec3(ribbon->color), 0.6f);
    item.castShadow = false;
    item.transparent = true;
    // Streaks hang in the air above everything else that is see-through, so they go last.
    item.order = 1;
    frame.items.push_back(item);
  }
}

void SceneRenderer::BuildArrows(const engine::Scene& scene, const CameraView& camera, glm::vec2 viewport) {
  // Cleared before the size check, so a window without area leaves no arrows from the last frame.
  _arrows.clear();
  if (viewport.x <= 0.0f || viewport.y <= 0.0f) return;
  const glm::mat4 viewProj = camera.Projection(viewport.x / viewport.y) * camera.View();
  for (engine::WaypointIndicator* w : scene.FindObjectsOfType<engine::WaypointIndicator>()) {
    const glm::vec3 p = w->transform().position() + glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec4 clip = viewProj * glm::vec4(p, 1.0f);
    std::optional<UiLayout::EdgePoint> edge;
    // In front of the camera w is the distance along the view, so dividing by it is sound beyond
    // the near plane.
    if (clip.w > camera.nearPlane) {
      const glm::vec2 ndc = glm::vec2(clip) / clip.w;
      // Window y runs down while projected y runs up. In an 800 by 600 window, (0.5, 0.5) lands at
      // (600, 150).
      const glm::vec2 at((ndc.x * 0.5f + 0.5f) * viewport.x, (0.5f - ndc.y * 0.5f) * viewport.y);
      edge = UiLayout::EdgeArrow(viewport, at, false, kArrowMargin);
    } else {
      // Behind the camera the projection mirrors; the unprojected x and y still tell the side.
      edge = UiLayout::EdgeArrow(viewport, viewport * 0.5f + glm::vec2(clip.x, -clip.y), true, kArrowMargin);
    }
    // No edge point means no arrow for this object.
    if (edge) _arrows.push_back({edge->position, edge->angle, w->color});
  }
}

}  // namespace render
