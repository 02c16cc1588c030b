/*
 * Merges a character's meshes in their current pose into one mesh, has it cut, and puts two new
 * objects in the body's place. The mesh and the plane are both brought into the body's local
 * space, so the pieces can reuse its local transform unchanged. The cut's result arrives later in
 * a callback, which must first check that the body still exists.
 */
#include "engine/slicing/SliceableCharacter.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/slicing/SlicingSystem.h"

namespace engine {

Mesh SliceableCharacter::BakePose() const {
  Mesh baked;
  std::vector<MeshRenderer*> renderers;
  gameObject().GetComponentsInChildren(renderers);
  const glm::mat4 toLocal = glm::inverse(transform().localToWorldMatrix());
  for (MeshRenderer* r : renderers) {
    if (!r->enabled() || !r->mesh) continue;
    const Mesh& m = *r->mesh;
    const glm::mat4 toBody = toLocal * r->transform().localToWorldMatrix();
    // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2,1,1),
    // normal (1,1,0) becomes (0.5,1,0), still at right angles to the surface direction (1,-1,0),
    // now (2,-1,0).
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(toBody)));
    // Indices restart at 0 in each source mesh, so they are shifted by the vertices already
    // merged: after 100 vertices, index 3 becomes 103.
    const auto base = static_cast<std::uint32_t>(baked.positions.size());
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
      baked.positions.emplace_back(toBody * glm::vec4(m.positions[i], 1.0f));
      glm::vec3 n = i < m.normals.size() ? normalMatrix * m.normals[i] : glm::vec3(0, 1, 0);
      const float len = glm::length(n);
      baked.normals.push_back(len > 0.0f ? n / len : glm::vec3(0, 1, 0));
      const glm::vec4 c = i < m.colors.size() ? m.colors[i] : glm::vec4(1.0f);
      // The renderer's tint is baked into the vertices, because one merged mesh can't carry a
      // separate tint for each part.
      baked.colors.push_back(c * r->color);
    }
    for (std::uint32_t idx : m.indices) baked.indices.push_back(base + idx);
  }
  return baked;
}

void SliceableCharacter::SliceAsync(const Plane& plane, std::function<void(std::vector<GameObject*>)> onDone) {
  Mesh baked = BakePose();
  // The worker cuts in this object's space: bring the plane there too.
  const glm::mat4 toLocal = glm::inverse(transform().localToWorldMatrix());
  const glm::vec3 point = glm::vec3(toLocal * glm::vec4(plane.point, 1.0f));
  // As a plane normal, it needs the inverse transpose too; FromPointNormal then restores the unit
  // length that scale changes.
  const glm::vec3 normal = glm::transpose(glm::inverse(glm::mat3(toLocal))) * plane.normal;
  Plane local = Plane::FromPointNormal(point, normal);
  Ref<SliceableCharacter> self(this);
  scene().GetSystem<SlicingSystem>().Submit(
      std::move(baked), local, capColor, lifeToken(), [self, onDone](std::optional<SliceResult> result) {
        SliceableCharacter* body = self.Get();
        if (!body) return;
        // On an empty or unusable cut the body stays active and the caller gets an empty list.
        if (!result || !result->Valid()) {
          onDone({});
          return;
        }
        Scene& scene = body->scene();
        Transform& pose = body->transform();
        std::vector<GameObject*> pieces;
        const char* names[] = {"LowerPiece", "UpperPiece"};
        // Same order as the names, so onDone receives the lower piece first.
        Mesh* meshes[] = {&result->lower, &result->upper};
        for (int i = 0; i < 2; ++i) {
          GameObject& piece = scene.CreateGameObject(names[i], pose.parent());
          piece.transform().SetLocalPosition(pose.localPosition());
          piece.transform().SetLocalRotation(pose.localRotation());
          piece.transform().SetLocalScale(pose.localScale());
          auto& renderer = piece.AddComponent<MeshRenderer>();
          renderer.SetMesh(std::make_shared<const Mesh>(std::move(*meshes[i])));
          pieces.push_back(&piece);
        }
        body->gameObject().SetActive(false);  // the pieces take the body's place
        onDone(pieces);
      });
}

}  // namespace engine
