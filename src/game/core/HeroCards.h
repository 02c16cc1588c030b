#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Preferences;
class Random;
}  // namespace engine

namespace game {

/// The player's hero cards and name as the rules keep them: which cards are unlocked
/// ("CharacterUnlocked_i"), which one is chosen ("SelectedCharacterIndex") and the name
/// ("PlayerName"), read from and written to the preferences store. Plain state: the match
/// (GameManager) decides when to change it and announces the changes.
class HeroCards {
 public:
  /// Characters a name may have (UTF-8 code points), as many as the name field takes.
  static constexpr int kMaxNameLength = 16;

  /// Loads `count` card flags and the choice: a first start unlocks and picks card 0 (stored);
  /// a stored choice of a locked or missing card falls back to card 0 (stored, with a warning).
  void Load(engine::Preferences& prefs, int count);

  [[nodiscard]] const std::vector<bool>& unlocked() const { return _unlocked; }
  [[nodiscard]] int chosen() const { return _chosen; }
  [[nodiscard]] int count() const { return static_cast<int>(_unlocked.size()); }
  [[nodiscard]] bool AnyLocked() const;
  [[nodiscard]] bool IsUnlocked(int index) const;

  /// Unlocks one locked card drawn uniformly from `random` and stores the flags (no flush);
  /// nothing when every card is unlocked.
  std::optional<int> UnlockRandom(engine::Preferences& prefs, engine::Random& random);
  /// Chooses an unlocked card and stores (and flushes) the choice; false for a card out of
  /// range or locked.
  bool Choose(engine::Preferences& prefs, int index);

  /// The stored name, or `fallback` while none is stored.
  [[nodiscard]] static std::string StoredName(engine::Preferences& prefs, const std::string& fallback);
  /// A name as the rules take it: cut to kMaxNameLength characters; empty stays empty.
  [[nodiscard]] static std::string Limited(std::string_view typed);

 private:
  void SaveFlags(engine::Preferences& prefs) const;

  std::vector<bool> _unlocked;
  int _chosen = 0;
};

}  // namespace game
