#pragma once

#include <string>

namespace render {

/// Compiles and links a GLES 3 program from its two stages; 0 (and `log` appended) when the
/// driver refuses either. Needs a current GL context.
unsigned LinkProgram(const std::string& vertex, const std::string& fragment, std::string& log);

}  // namespace render
