#pragma once

#include <optional>
#include <string_view>

namespace engine {

/// How much the renderer spends on a frame: anti-aliasing, shadow detail and the resolution the
/// scene is drawn at go down together from High to Low.
enum class QualityTier { Low, Medium, High };

/// The quality the player (a settings screen), the command line or the platform asked for. The
/// renderer reads it every frame; with no tier chosen ("auto") it picks one itself from how long
/// frames take, starting on the default tier. Process-wide, like the window it applies to.
class GraphicsQuality {
 public:
  /// Fixes the tier; nullopt hands the choice back to the renderer ("auto").
  static void SetTier(std::optional<QualityTier> tier) { Slot() = tier; }
  /// The chosen tier, or nullopt for auto.
  [[nodiscard]] static std::optional<QualityTier> tier() { return Slot(); }
  /// The tier auto starts on. Desktops start on High; a phone or browser build calls
  /// SetDefaultTier at start-up (before the window opens) with the tier that suits it.
  static void SetDefaultTier(QualityTier tier) { DefaultSlot() = tier; }
  [[nodiscard]] static QualityTier defaultTier() { return DefaultSlot(); }

  /// "low", "medium" or "high".
  static const char* Name(QualityTier tier) {
    switch (tier) {
      case QualityTier::Low: return "low";
      case QualityTier::Medium: return "medium";
      case QualityTier::High: return "high";
    }
    return "high";
  }
  /// Reads a setting as written by Name, or "auto" (which gives nullopt in `tier`). False for
  /// anything else, leaving `tier` alone.
  static bool Parse(std::string_view text, std::optional<QualityTier>& tier) {
    if (text == "auto") {
      tier.reset();
    } else if (text == "low") {
      tier = QualityTier::Low;
    } else if (text == "medium") {
      tier = QualityTier::Medium;
    } else if (text == "high") {
      tier = QualityTier::High;
    } else {
      return false;
    }
    return true;
  }

 private:
  static std::optional<QualityTier>& Slot() {
    static std::optional<QualityTier> chosen;
    return chosen;
  }
  static QualityTier& DefaultSlot() {
    // Phones and browsers have a small GPU budget: they start in the middle and move from there.
#if defined(__EMSCRIPTEN__) || defined(__ANDROID__)
    static QualityTier fallback = QualityTier::Medium;
#else
    static QualityTier fallback = QualityTier::High;
#endif
    return fallback;
  }
};

}  // namespace engine
