#include "game/ui/DeathEffects.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/slicing/SliceableCharacter.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/core/MatchEvents.h"

namespace game {

namespace {
constexpr int kSplashCount = 4;  // more drownings at once than this reuse the oldest splash
constexpr float kStillDot = 0.9999905f;  // |dot| of two rotations less than half a degree apart
}  // namespace

DeathEffects& DeathEffects::Build(engine::Scene& scene) {
  engine::GameObject& root = scene.CreateGameObject("DeathEffects");
  auto& effects = root.AddComponent<DeathEffects>();
  for (int i = 0; i < kSplashCount; ++i) {
    engine::GameObject& splash = scene.CreateGameObject("Splash", &root.transform());
    auto& fx = splash.AddComponent<engine::ParticleEffect>();
    fx.preset = engine::ParticleEffect::Preset::Splash;
    fx.color = {0.75f, 0.9f, 1.0f, 1.0f};
    fx.duration = 1.2f;
    fx.particleCount = 48;  // the most the renderer draws for one effect
    effects.splashes.emplace_back(&fx);
  }
  return effects;
}

void DeathEffects::Awake() {
  scene().GetSystem<MatchEvents>().OnFighterDied.Subscribe(
      [this](const FighterDied& died) {
        if (died.cause && std::string_view(died.cause) == "water") {
          Drowned(died.who);
        } else {
          Struck(died.who);
        }
      },
      lifeToken());
}

void DeathEffects::Start() {
  for (const engine::Ref<Character>& ref : GameManager::In(scene()).characters) {
    Character* c = ref.Get();
    if (!c) continue;
    std::vector<engine::SliceableCharacter*> looks;
    c->gameObject().GetComponentsInChildren(looks, true);
    for (engine::SliceableCharacter* look : looks) look->capColor = BodyColor(look->gameObject());
    engine::Ref<Character> who(c);
    c->OnSliced.Subscribe(
        [this, who](const std::vector<engine::GameObject*>& pieces) {
          if (Character* w = who.Get()) Sliced(*w, pieces);
        },
        lifeToken());
  }
}

glm::vec4 DeathEffects::BodyColor(const engine::GameObject& look) {
  // The torso sits on the spine, ahead of every part: the first renderer found.
  const auto* torso = look.GetComponentInChildren<engine::MeshRenderer>(true);
  if (!torso || !torso->mesh || torso->mesh->colors.empty()) return torso ? torso->color : glm::vec4(1.0f);
  glm::vec4 sum(0.0f);
  for (const glm::vec4& c : torso->mesh->colors) sum += c;
  glm::vec4 mean = sum / static_cast<float>(torso->mesh->colors.size()) * torso->color;
  mean.a = 1.0f;
  return mean;
}

void DeathEffects::ShowBody(Character& who, bool shown) {
  engine::Animator* look = who.animator.Get();
  if (!look) return;
  std::vector<engine::MeshRenderer*> renderers;
  look->gameObject().GetComponentsInChildren(renderers, true);
  for (engine::MeshRenderer* r : renderers) r->SetEnabled(shown);
}

float DeathEffects::BodyTop(const engine::GameObject& look) {
  std::vector<engine::MeshRenderer*> parts;
  look.GetComponentsInChildren(parts, false);
  float top = look.transform().position().y;
  for (const engine::MeshRenderer* r : parts) {
    if (!r->mesh || !r->enabled()) continue;
    const glm::mat4& m = r->transform().localToWorldMatrix();
    for (const glm::vec3& p : r->mesh->positions) top = std::max(top, (m * glm::vec4(p, 1.0f)).y);
  }
  return top;
}

void DeathEffects::Struck(Character& who) {
  // The slicer has already taken the body's pose; it is gone from the blow on, not frozen
  // upright until the pieces arrive.
  ShowBody(who, false);
}

void DeathEffects::Sliced(Character& who, const std::vector<engine::GameObject*>& pieces) {
  if (pieces.size() < 2) {
    ShowBody(who, true);  // the cut missed: the whole body stays
    return;
  }
  // The flying top turns head over heels in its drawing only: its body's physics stays the
  // rules' own, so nothing it touches moves differently.
  if (auto* upper = pieces[1] ? pieces[1]->GetComponent<engine::MeshRenderer>() : nullptr; upper && upper->mesh) {
    Tumbling t;
    t.piece = engine::Ref<engine::MeshRenderer>(upper);
    t.rest = upper->mesh;
    glm::vec3 lo(t.rest->positions.empty() ? glm::vec3(0.0f) : t.rest->positions.front()), hi(lo);
    for (const glm::vec3& p : t.rest->positions) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    t.centre = (lo + hi) * 0.5f;
    t.start = upper->transform().rotation();
    _tumbling.push_back(std::move(t));
  }
  engine::GameObject* lower = pieces[0];
  if (lower) _collapsing.push_back(Collapsing{engine::Ref<engine::GameObject>(lower), lower->transform().localScale(), 0.0f});
}

void DeathEffects::Drowned(Character& who) {
  const glm::vec3 at = who.transform().position();
  if (!splashes.empty()) {
    engine::ParticleEffect* fx = splashes[_nextSplash++ % splashes.size()].Get();
    if (fx) {
      fx->transform().SetPosition(at);
      fx->Play();
    }
  }
  // The visible look goes under; the root stays where the rules left it.
  engine::Animator* look = who.animator.Get();
  if (!look) return;
  engine::GameObject& body = look->gameObject();
  // Deep enough for the head to go under too, however much the fighter has grown.
  const float depth = std::max(kSinkDepth, BodyTop(body) - at.y + kSinkClearance);
  _sinking.push_back(Sinking{engine::Ref<engine::GameObject>(&body), body.transform().localPosition(), depth, 0.0f});
}

void DeathEffects::Update() {
  // Real time, so the slow motion of a death does not stretch the sinking.
  const float dt = time().realDeltaTime();
  for (Sinking& s : _sinking) {
    engine::GameObject* body = s.body.Get();
    if (!body) continue;
    s.elapsed = std::min(s.elapsed + dt, kSinkSeconds);
    const float u = s.elapsed / kSinkSeconds;
    const float eased = u * u * (3.0f - 2.0f * u);  // a slow start, a slow settle
    // Straight down from where the look sits on its fighter, so it keeps following the root
    // across the ground (the sword, which follows the look, must not drift from the rules' path).
    engine::Transform& t = body->transform();
    const glm::vec3 rest = t.parent() ? t.parent()->TransformPoint(s.start) : s.start;
    t.SetPosition(rest - glm::vec3(0.0f, s.depth * eased, 0.0f));
  }
  std::erase_if(_sinking, [](const Sinking& s) { return !s.body || s.elapsed >= kSinkSeconds; });

  for (Tumbling& t : _tumbling) {
    engine::MeshRenderer* r = t.piece.Get();
    if (!r || !r->gameObject().activeInHierarchy()) continue;
    auto* body = r->gameObject().GetComponent<engine::Rigidbody>();
    const glm::vec3 v = body ? body->velocity() : glm::vec3(0.0f);
    if (glm::length(t.axis) < 0.5f) {
      // Forward along the way it flies, once its body has taken the blow.
      const glm::vec3 axis = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(v.x, 0.0f, v.z));
      if (glm::length(axis) < 1e-4f) continue;
      t.axis = glm::normalize(axis);
    }
    const float step = time().deltaTime();
    t.elapsed += step;
    // It turns head over heels while it flies; once down it finishes the turn onto its front
    // or back and lies still, rather than spinning on the grass.
    if (!t.landed) {
      if (v.y < -1.0f) t.falling = true;
      if ((t.falling && v.y > -0.3f) || t.elapsed > 1.5f) {
        t.landed = true;
        constexpr float kHalfTurn = 3.14159265f;
        t.restAngle = std::ceil((t.angle - 0.5f * kHalfTurn) / kHalfTurn) * kHalfTurn + 0.5f * kHalfTurn;
      }
    }
    t.angle = t.landed ? std::min(t.restAngle, t.angle + kTumbleSpeed * step) : t.angle + kTumbleSpeed * step;
    // Down with its turn and its drop done, the drawing only undoes its body's roll: while the
    // body rocks by less than half a degree (it jitters on the grass), the drawing it has stays.
    const bool settled = t.landed && t.angle >= t.restAngle && t.elapsed >= kSettleSeconds;
    const glm::quat bodyTurn = r->transform().rotation();
    if (settled && t.drawnSettled && std::abs(glm::dot(bodyTurn, t.drawnFor)) > kStillDot) continue;
    t.drawnSettled = settled;
    t.drawnFor = bodyTurn;

    // The drawn turn is the cut pose turned about the flight axis, whatever its body's roll.
    const glm::quat drawn = glm::angleAxis(t.angle, t.axis) * t.start;
    const glm::mat3 turn = glm::mat3_cast(glm::inverse(bodyTurn) * drawn);
    // One drawing per piece, rewritten from the piece as cut: no mesh is copied per frame, and
    // the renderer keeps one buffer for it and refills it.
    if (!t.drawing) t.drawing = std::make_shared<engine::Mesh>(*t.rest);
    engine::Mesh* turned = t.drawing.get();
    const std::size_t vertices = std::min(turned->positions.size(), t.rest->positions.size());
    for (std::size_t i = 0; i < vertices; ++i) turned->positions[i] = t.centre + turn * (t.rest->positions[i] - t.centre);
    const std::size_t normals = std::min(turned->normals.size(), t.rest->normals.size());
    for (std::size_t i = 0; i < normals; ++i) turned->normals[i] = turn * t.rest->normals[i];

    // The collider reaches down to the feet the piece no longer has: over its flight the
    // drawing comes down to the collider's lowest point, so it lies on the ground it lands on.
    if (const auto* capsule = r->gameObject().GetComponent<engine::CapsuleCollider>(); capsule && !turned->positions.empty()) {
      const float bottom = capsule->bounds().min.y;
      const glm::mat4& toWorld = r->transform().localToWorldMatrix();
      float lowest = 1e9f;
      for (const glm::vec3& p : turned->positions) lowest = std::min(lowest, (toWorld * glm::vec4(p, 1.0f)).y);
      const float u = std::min(1.0f, t.elapsed / kSettleSeconds);
      const float drop = (bottom - lowest) * u * u * (3.0f - 2.0f * u);
      const glm::vec3 local = glm::inverse(glm::mat3(toWorld)) * glm::vec3(0.0f, drop, 0.0f);
      for (glm::vec3& p : turned->positions) p += local;
    }
    r->SetMesh(t.drawing);
  }
  std::erase_if(_tumbling, [](const Tumbling& t) { return !t.piece || !t.piece->gameObject().activeInHierarchy(); });

  // The legs left standing crumple to the ground (they have no body of their own).
  for (Collapsing& c : _collapsing) {
    engine::GameObject* piece = c.piece.Get();
    if (!piece) continue;
    c.elapsed = std::min(c.elapsed + dt, kCollapseSeconds);
    const float u = c.elapsed / kCollapseSeconds;
    const float squash = 1.0f - (1.0f - kCollapsedHeight) * u * u;  // gives way faster as it goes
    piece->transform().SetLocalScale({c.scale.x * (1.0f + 0.3f * u), c.scale.y * squash, c.scale.z * (1.0f + 0.3f * u)});
  }
  std::erase_if(_collapsing, [](const Collapsing& c) { return !c.piece || c.elapsed >= kCollapseSeconds; });
}

}  // namespace game
