/*
 * Keeps the hero cards' unlock flags and the chosen card in memory and mirrors them to the
 * preferences store. Load must run first, since it sizes the flag list that the other card methods
 * check against. Choosing flushes the store at once, while a random unlock leaves the flush to its
 * caller.
 */
#include "game/core/HeroCards.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/InputField.h"

namespace game {
namespace {

std::string CardKey(int index) { return fmt::format("CharacterUnlocked_{0}", index); }

}  // namespace

void HeroCards::Load(engine::Preferences& prefs, int count) {
  _unlocked.assign(static_cast<std::size_t>(std::max(count, 0)), false);
  for (std::size_t i = 0; i < _unlocked.size(); ++i) {
    // Card 0 counts as unlocked when its flag is absent; a stored value other than 1 reads as
    // locked.
    const int fallback = i == 0 ? 1 : 0;
    _unlocked[i] = prefs.GetInt(CardKey(static_cast<int>(i)), fallback) == 1;
  }
  // A missing choice key marks a first start, whatever the flags say.
  if (prefs.HasKey("SelectedCharacterIndex")) {
    _chosen = prefs.GetInt("SelectedCharacterIndex", 0);
  } else {
    _chosen = 0;
    if (!_unlocked.empty()) _unlocked[0] = true;
    SaveFlags(prefs);
    prefs.SetInt("SelectedCharacterIndex", 0);
    prefs.Save();
  }
  // A stored choice that names a locked or missing card falls back to the first card.
  if (!IsUnlocked(_chosen) && !_unlocked.empty()) {
    engine::Log::Warning("Stored card " + std::to_string(_chosen) + " is not available; using card 0.");
    _chosen = 0;
    // Unlocked even if its stored flag said otherwise, so with at least one card the choice names
    // an unlocked one.
    _unlocked[0] = true;
    prefs.SetInt("SelectedCharacterIndex", 0);
    SaveFlags(prefs);
    prefs.Save();
  }
}

bool HeroCards::AnyLocked() const { return std::find(_unlocked.begin(), _unlocked.end(), false) != _unlocked.end(); }

bool HeroCards::IsUnlocked(int index) const {
  // The range tests come first, so -1 or count() gives false without reading outside the vector.
  return index >= 0 && static_cast<std::size_t>(index) < _unlocked.size() && _unlocked[static_cast<std::size_t>(index)];
}

std::optional<int> HeroCards::UnlockRandom(engine::Preferences& prefs, engine::Random& random) {
  // Without this check the redraw loop below would never end once no card is locked. Redrawing
  // keeps the odds even: with cards 1 and 3 locked out of four, each has one chance in two.
  if (!AnyLocked()) return std::nullopt;
  const int n = count();
  int index = random.Range(0, n);
  while (_unlocked[static_cast<std::size_t>(index)]) index = random.Range(0, n);
  _unlocked[static_cast<std::size_t>(index)] = true;
  SaveFlags(prefs);
  return index;
}

bool HeroCards::Choose(engine::Preferences& prefs, int index) {
  if (!IsUnlocked(index)) return false;
  _chosen = index;
  prefs.SetInt("SelectedCharacterIndex", index);
  prefs.Save();
  return true;
}

void HeroCards::SaveFlags(engine::Preferences& prefs) const {
  for (std::size_t i = 0; i < _unlocked.size(); ++i) prefs.SetInt(CardKey(static_cast<int>(i)), _unlocked[i] ? 1 : 0);
}

std::string HeroCards::StoredName(engine::Preferences& prefs, const std::string& fallback) {
  return prefs.HasKey("PlayerName") ? prefs.GetString("PlayerName", fallback) : fallback;
}

std::string HeroCards::Limited(std::string_view typed) { return engine::InputField::LimitTo(typed, kMaxNameLength); }

}  // namespace game
