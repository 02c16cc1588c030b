/*
 * Swaps a button's colour and text while a second press is awaited. Attach saves the resting look,
 * Press starts or completes the wait, and Cancel, which Update also calls on timeout, restores it.
 */
#include "game/ui/UnlockConfirm.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

void UnlockConfirm::Attach(engine::Button& button) {
  // Must run before the look is saved, or re-attaching mid-ask would record the orange as the
  // resting colour.
  Cancel();
  _face = engine::Ref<engine::Image>(button.gameObject().GetComponent<engine::Image>());
  _label = engine::Ref<engine::Text>(button.gameObject().GetComponentInChildren<engine::Text>());
  if (_face) _restColor = _face->color;
  if (_label) _restText = _label->text;
}

bool UnlockConfirm::Press(double now) {
  if (_asking && now <= _until) {
    Cancel();
    return true;
  }
  _asking = true;
  _until = now + kSeconds;
  if (_face) _face->color = kAskColor;
  if (_label) _label->text = kAskText;
  return false;
}

void UnlockConfirm::Cancel() {
  if (!_asking) return;
  _asking = false;
  if (_face) _face->color = _restColor;
  if (_label) _label->text = _restText;
}

void UnlockConfirm::Update(double now) {
  if (_asking && now > _until) Cancel();
}

}  // namespace game
