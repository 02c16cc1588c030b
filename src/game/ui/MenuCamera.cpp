/*
 * Keeps a separate aim object at a fixed shift from the hero, so the virtual camera follows the
 * hero but looks at a point beside it.
 */
#include "game/ui/MenuCamera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/graphics/VirtualCamera.h"
#include "game/core/GameManager.h"

namespace game {

MenuCamera& MenuCamera::Build(engine::Scene& scene, engine::Transform& hero, glm::vec3 offset) {
  engine::GameObject& object = scene.CreateGameObject("CM Menu");
  engine::GameObject& aim = scene.CreateGameObject("MenuAim", &object.transform());
  auto& menu = object.AddComponent<MenuCamera>();
  menu.hero = engine::Ref<engine::Transform>(&hero);
  menu.aim = engine::Ref<engine::Transform>(&aim.transform());
  // Placed here as well, so the aim is right before the first Update.
  aim.transform().SetPosition(hero.position() + menu.aimShift);
  auto& cam = object.AddComponent<engine::VirtualCamera>();
  cam.follow = engine::Ref<engine::Transform>(&hero);
  cam.lookAt = menu.aim;
  cam.followOffset = offset;
  return menu;
}

void MenuCamera::Update() {
  if (GameManager::Instance().isGameStarted) {
    gameObject().SetActive(false);  // the brain blends to the gameplay camera
    return;
  }
  // With the default shift, a hero at (2, 0, 5) puts the aim at (2, 0, 2).
  if (hero && aim) aim->SetPosition(hero->position() + aimShift);
}

}  // namespace game
