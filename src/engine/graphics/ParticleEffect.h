#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

/// A particle effect: the game plays and stops it; the renderer draws its particles from the
/// preset. It keeps its state (playing, how often it was played) so tests can see what played.
class ParticleEffect : public Component {
 public:
  /// Splash: droplets thrown up out of water and rings spreading over its surface.
  enum class Preset { Burst, Heal, Hit, Break, Respawn, Explosion, Sparkle, Splash };
  Preset preset = Preset::Burst;
  glm::vec4 color{1.0f};
  float duration = 0.6f;  ///< Seconds one play lasts (looping effects repeat it).
  bool looping = false;
  int particleCount = 16;

  /// Starts the effect (and the effects on child objects with `withChildren`).
  void Play(bool withChildren = true);
  /// Stops emitting (and on child objects with `withChildren`).
  void Stop(bool withChildren = true);
  [[nodiscard]] bool isPlaying() const;
  [[nodiscard]] int playCount() const { return _playCount; }
  /// Real time at which the latest play began (the renderer ages particles from it).
  [[nodiscard]] double startedAt() const { return _startedAt; }

 private:
  bool _playing = false;
  int _playCount = 0;
  double _startedAt = 0.0;
};

}  // namespace engine
