#include "game/ui/MenuFlow.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/core/CommandRecord.h"
#include "game/core/GameManager.h"
#include "game/core/MatchEvents.h"
#include "game/ui/UIManager.h"

namespace game {

void MenuFlow::Awake() {
  // The menu gives way to the match HUD as the match starts, whoever asked for it (even a press
  // taken before this object's first frame).
  scene().GetSystem<MatchEvents>().OnMatchStarting.Subscribe([this] { ShowMatchHud(); }, lifeToken());
}

void MenuFlow::Start() {
  if (playButton) playButton->onClick.Subscribe([this] { Play(); }, lifeToken());
  UIManager& ui = UIManager::In(scene());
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
  if (PlayerCommands* c = scene().GetSystem<CommandRecord>().presses()) c->play = true;
}

void MenuFlow::ShowMatchHud() {
  if (menuPanel) menuPanel->SetActive(false);
  if (matchHud) matchHud->SetActive(true);
}

}  // namespace game
