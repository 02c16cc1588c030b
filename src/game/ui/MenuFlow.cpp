#include "game/ui/MenuFlow.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/ui/UIManager.h"

namespace game {

void MenuFlow::Start() {
  if (playButton) playButton->onClick.Subscribe([this] { Play(); }, lifeToken());
  UIManager& ui = UIManager::Instance();
  engine::Ref<UIManager> manager(&ui);
  if (confirmNameButton) confirmNameButton->onClick.Subscribe([manager] {
      if (manager) manager->SavePlayerName();
    }, lifeToken());
  // Every focus change ends an edit; only a name that differs from the shown one is saved, so
  // leaving the field (or pressing OK after Return) does not save and log the same name again.
  if (ui.nameInputField) ui.nameInputField->onEndEdit.Subscribe([manager](const std::string& typed) {
      if (manager && !(manager->nameText && manager->nameText->text == typed)) manager->SavePlayerName();
    }, lifeToken());
  for (auto& b : nextButtons) {
    if (b) b->onClick.Subscribe([manager] {
        if (manager) manager->NextLevel();
      }, lifeToken());
  }
}

void MenuFlow::Play() {
  GameManager& gm = GameManager::Instance();
  if (gm.isGameStarted) return;  // one press starts one match
  if (menuPanel) menuPanel->SetActive(false);
  if (matchHud) matchHud->SetActive(true);
  gm.StartGame();
}

}  // namespace game
