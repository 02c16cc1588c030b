#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace game::test {

/// The lines of the `arena`-th arena scene of a run (1 for the first): from the first line its
/// build wrote (stamped frame 0, just before its scene_loaded line, after the scene before's last
/// line) to the last line before the next scene's build, or the end. A replay of that match
/// writes these lines.
inline std::vector<std::string> MatchLines(const std::vector<std::string>& lines, int arena) {
  const auto isLoad = [&](std::size_t i) { return lines[i].rfind("{\"ev\":\"scene_loaded\"", 0) == 0; };
  std::vector<std::size_t> loads;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (isLoad(i)) loads.push_back(i);
  }
  const auto buildStart = [&](std::size_t load) {
    // Back over its build's lines, never into the scene before (its scene_loaded is frame 0 too).
    while (load > 0 && lines[load - 1].find("\"frame\":0,\"t\":0.0,") != std::string::npos && !isLoad(load - 1)) {
      --load;
    }
    return load;
  };
  // Load 0 is the loading screen.
  const auto at = static_cast<std::size_t>(arena);
  if (at >= loads.size()) return {};
  const std::size_t from = buildStart(loads[at]);
  const std::size_t to = at + 1 < loads.size() ? buildStart(loads[at + 1]) : lines.size();
  return {lines.begin() + static_cast<std::ptrdiff_t>(from), lines.begin() + static_cast<std::ptrdiff_t>(to)};
}

}  // namespace game::test
