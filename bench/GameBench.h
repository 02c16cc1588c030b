#pragma once

// Shared by the game benchmarks and the benchmark program's entry point.

#include <string>

#include "game/arena/ArenaData.h"

namespace bench {

/// Goals printed beside the figures.
inline constexpr double kShippedFrameTargetUs = 300.0;   ///< One frame of the shipped arena.
inline constexpr double kTenfoldFrameTargetUs = 8000.0;  ///< One frame with ten times its population.
inline constexpr double kFloorRatioTarget = 1.5;         ///< Game frame over bare Bullet + Detour.
inline constexpr double kTenfoldPopulationGrowthTarget = 11.0;  ///< 10x frame over the 1x frame.
inline constexpr double kTriplePopulationGrowthTarget = 3.3;    ///< 3x frame over the 1x frame.
inline constexpr double kMatchTargetSeconds = 1.6;       ///< Real seconds for 90 s of headless match.
inline constexpr double kStartupTargetMs = 150.0;        ///< Nothing to the arena's first frame.
inline constexpr double kPeakMemoryTargetMiB = 64.0;     ///< Peak resident memory of a headless match.

/// The stretch of play the frame figures cover: after this many frames of a seeded match...
inline constexpr int kWarmFrames = 60;
/// ...this many, recorded for the floor and played again for the game.
inline constexpr int kWindowFrames = 600;

/// First argument that makes the program a memory-measuring child instead of the benchmarks;
/// the second says what it runs: "match" (one headless match) or "idle" (nothing).
inline constexpr const char* kPeakMemoryChildFlag = "--peak-memory-child";

/// The arena the game ships with (read once; exits when it cannot be read).
game::ArenaData ShippedArena();
/// What a memory-measuring child does; its exit status.
int RunPeakMemoryChild(const std::string& mode);
/// Runs `frames` frames of a running match with `copies` times the shipped population (or of its
/// floor) with callgrind collecting only those frames; prints what ran. Exit status.
int RunCallgrindFrames(int frames, int copies, bool floor);

}  // namespace bench
