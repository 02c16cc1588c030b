#pragma once

namespace engine {

/// True where the build may start threads of its own. The web build has none: wasm threads need
/// every library built for them and a server that sends cross-origin isolation headers, which
/// plain static hosting does not. Work meant for a worker thread runs inline there instead.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

}  // namespace engine
