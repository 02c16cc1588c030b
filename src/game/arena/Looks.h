#pragma once
#include <memory>
#include <string>
#include <glm/glm.hpp>
#include "engine/core/Scene.h"
#include "engine/graphics/Mesh.h"
namespace game {
inline constexpr int kHeroLookCount = 8;
inline constexpr int kSwordLevels = 9;
inline constexpr int kMobLookCount = 8;
engine::GameObject& BuildHeroLook(engine::Scene&, engine::Transform& parent, int index);
void BuildSwordVisuals(engine::Scene&, engine::Transform& swordsParent);
std::shared_ptr<const engine::Mesh> SwordTrailMesh();
engine::GameObject& BuildMobLook(engine::Scene&, engine::Transform& parent, int index);
engine::GameObject& BuildPropVisual(engine::Scene&, engine::Transform& parent, const std::string& kind, int variant);
engine::GameObject& BuildGround(engine::Scene&, glm::vec2 size, glm::vec4 color);
engine::GameObject& BuildWater(engine::Scene&, glm::vec3 position, glm::vec2 size);
engine::GameObject& BuildObstacle(engine::Scene&, const std::string& kind, glm::vec3 position, glm::vec3 size, float yawDegrees, glm::vec4 color);
}
