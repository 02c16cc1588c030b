/*
 * Picks where the menu camera stands round the hero so that as little as possible hides the body.
 * Build makes the camera and its aim object; Update then calls Frame on the first two updates with
 * a hero, and again whenever the hero has moved since the last pick. Frame tests turned offsets
 * against the world boxes of the drawn meshes. It leaves its answer in the virtual camera's follow
 * offset and in _aimTurned, which Update adds to the hero's position until the match starts.
 */
#include "game/ui/MenuCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/VirtualCamera.h"
#include "game/core/GameManager.h"

namespace game {
namespace {

// Starts inside out, so the first Grow sets both corners and an untouched box reports Empty.
struct Box {
  glm::vec3 min{std::numeric_limits<float>::max()};
  glm::vec3 max{std::numeric_limits<float>::lowest()};
  [[nodiscard]] bool Empty() const { return min.x > max.x; }
  void Grow(glm::vec3 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
};

// The world box round every vertex of `mesh` placed by `m`.
Box WorldBox(const engine::Mesh& mesh, const glm::mat4& m) {
  Box b;
  for (const glm::vec3& p : mesh.positions) b.Grow(glm::vec3(m * glm::vec4(p, 1.0f)));
  return b;
}

// True when the segment from `a` to `b` passes through `box` (slabs).
bool Crosses(glm::vec3 a, glm::vec3 b, const Box& box) {
  const glm::vec3 d = b - a;
  float enter = 0.0f, leave = 1.0f;
  for (int axis = 0; axis < 3; ++axis) {
    // A segment almost parallel to the slab would divide by nearly zero; it misses only when it
    // starts outside the slab, otherwise this axis sets no limit.
    if (std::abs(d[axis]) < 1e-6f) {
      if (a[axis] < box.min[axis] || a[axis] > box.max[axis]) return false;
      continue;
    }
    float t0 = (box.min[axis] - a[axis]) / d[axis];
    float t1 = (box.max[axis] - a[axis]) / d[axis];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    // The spans of all axes must overlap within 0 to 1: going from x 0 to 10, a box from 4 to 6
    // gives 0.4 to 0.6. A mere touch counts as crossing.
    if (enter > leave) return false;
  }
  return true;
}

bool Under(const engine::Transform& t, const engine::Transform& root) {
  for (const engine::Transform* p = &t; p; p = p->parent()) {
    if (p == &root) return true;
  }
  return false;
}

}  // namespace

MenuCamera& MenuCamera::Build(engine::Scene& scene, engine::Transform& hero, glm::vec3 offset) {
  engine::GameObject& object = scene.CreateGameObject("CM Menu");
  engine::GameObject& aim = scene.CreateGameObject("MenuAim", &object.transform());
  auto& menu = object.AddComponent<MenuCamera>();
  menu.hero = engine::Ref<engine::Transform>(&hero);
  menu.aim = engine::Ref<engine::Transform>(&aim.transform());
  menu.offset = offset;
  aim.transform().SetPosition(hero.position() + menu.aimShift);
  auto& cam = object.AddComponent<engine::VirtualCamera>();
  cam.follow = engine::Ref<engine::Transform>(&hero);
  cam.lookAt = menu.aim;
  cam.followOffset = offset;
  return menu;
}

void MenuCamera::Frame() {
  if (!hero) return;
  const engine::Transform& body = *hero;
  // The hero's drawn body, and what else is drawn round it. The ground and the water lie
  // below every line looked along.
  Box self;
  std::vector<Box> others;
  std::unordered_map<const engine::MeshRenderer*, const DrawnBox*> before;
  for (const DrawnBox& d : _boxes) before.emplace(d.renderer, &d);
  std::vector<DrawnBox> boxes;
  for (engine::MeshRenderer* r : scene().FindObjectsOfType<engine::MeshRenderer>()) {
    if (!r->mesh || r->mesh->positions.empty()) continue;
    DrawnBox drawn{r, r->mesh.get(), r->meshVersion, r->transform().localToWorldMatrix()};
    const auto it = before.find(r);
    Box b;
    // An old box is reused only while mesh, version and matrix are all unchanged. The map points
    // into _boxes, so that list must stay untouched until this loop ends.
    if (it != before.end() && it->second->mesh == drawn.mesh && it->second->meshVersion == drawn.meshVersion &&
        it->second->world == drawn.world) {
      b.min = it->second->min;
      b.max = it->second->max;
    } else {
      b = WorldBox(*r->mesh, drawn.world);
    }
    drawn.min = b.min;
    drawn.max = b.max;
    boxes.push_back(drawn);
    // The hero's own meshes only measure its height; as blockers they would cover the very points
    // looked at.
    if (Under(r->transform(), body)) {
      self.Grow(b.min);
      self.Grow(b.max);
    } else {
      others.push_back(b);
    }
  }
  _boxes = std::move(boxes);
  const glm::vec3 feet = body.position();
  const float tall = self.Empty() ? 1.8f : std::clamp(self.max.y - feet.y, 1.0f, 6.0f);
  // Head, chest, knees and both sides: all of them in sight is the hero seen whole.
  const glm::vec3 points[] = {feet + glm::vec3(0, tall * 0.85f, 0), feet + glm::vec3(0, tall * 0.5f, 0),
                              feet + glm::vec3(0, tall * 0.25f, 0), feet + glm::vec3(tall * 0.15f, tall * 0.5f, 0),
                              feet + glm::vec3(-tall * 0.15f, tall * 0.5f, 0)};
  const auto covered = [&](float degrees) {
    const glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
    const glm::vec3 eye = feet + turn * offset;
    int hidden = 0;
    for (const glm::vec3& p : points) {
      for (const Box& o : others) {
        if (Crosses(eye, p, o)) {
          ++hidden;
          break;
        }
      }
    }
    return hidden;
  };
  // The least turn first, either way; among views equally covered, the least turned.
  float best = 0.0f;
  int bestHidden = covered(0.0f);
  // Tries 15, -15, 30, -30 and so on up to 180 degrees, and ends at the first clear view. The
  // strict comparison below keeps the smaller turn on a tie, and the positive one of a pair.
  for (int step = 1; step <= 12 && bestHidden > 0; ++step) {
    for (const float side : {1.0f, -1.0f}) {
      const float degrees = side * 15.0f * static_cast<float>(step);
      const int hidden = covered(degrees);
      if (hidden < bestHidden) {
        bestHidden = hidden;
        best = degrees;
      }
      if (hidden == 0) break;
    }
  }
  _turn = best;
  const glm::quat turn = glm::angleAxis(glm::radians(_turn), glm::vec3(0, 1, 0));
  // offset itself stays unturned, so turns do not add up from pick to pick. The aim shift turns by
  // the same angle, which keeps the hero at the same place on screen.
  if (auto* cam = GetComponent<engine::VirtualCamera>()) cam->followOffset = turn * offset;
  _aimTurned = turn * aimShift;
}

void MenuCamera::Update() {
  if (GameManager::In(scene()).isGameStarted) {
    gameObject().SetActive(false);  // the brain blends to the gameplay camera
    return;
  }
  if (!hero) return;
  // Everyone takes their spawn point at their first frame: the view is picked once they stand.
  ++_updates;
  // _framedAt starts far away, so the first update picks a view; the second picks again even if
  // the hero has not moved.
  if (_updates == 2 || glm::distance(hero->position(), _framedAt) > 0.01f) {
    _framedAt = hero->position();
    Frame();
  }
  if (aim) aim->SetPosition(hero->position() + _aimTurned);
}

}  // namespace game
