# The web build's libraries: the same targets the desktop build finds on the system, here made
# from the wasm builds of Debian's sources (cmake/web/libs.sh, folder WHIRL_WEB_LIBS) and from the
# installed Debian headers of the header-only ones. Included by cmake/Dependencies.cmake.
if(NOT WHIRL_WEB_LIBS OR NOT EXISTS "${WHIRL_WEB_LIBS}/.complete")
  message(FATAL_ERROR "WHIRL_WEB_LIBS must name a folder made by cmake/web/libs.sh (scripts/web does this)")
endif()
set(_libs "${WHIRL_WEB_LIBS}")

# Stand-ins for the C++20 library parts libc++ 13 lacks, ahead of its own headers.
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/src/compat/web")
# C++ exceptions as WebAssembly's own (every browser the page runs in has them): a call that may
# throw is a plain call, not a trip through a JavaScript trampoline, and the page's script
# carries no trampolines. WHIRL_WEB_EXCEPTIONS=js builds the older way, to compare.
set(WHIRL_WEB_EXCEPTIONS wasm CACHE STRING "wasm or js")
if(WHIRL_WEB_EXCEPTIONS STREQUAL "js")
  set(_exceptions -fexceptions)
else()
  set(_exceptions -fwasm-exceptions)
endif()
add_compile_options(${_exceptions} -Wno-deprecated-experimental-coroutine)
add_link_options(${_exceptions})

# The header-only libraries, from Debian's packages: their folders alone, never all of
# /usr/include (whose C headers are not the ones wasm builds against).
set(_headers "${CMAKE_BINARY_DIR}/debian-headers")
file(MAKE_DIRECTORY "${_headers}")
foreach(dir glm fmt spdlog nlohmann stb)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/deps")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${_headers}/${dir}" SYMBOLIC)
endforeach()

function(_whirl_web_interface name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "INCLUDES;DEFINES;LIBS;LINK")
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(ARG_INCLUDES)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
                                             INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${ARG_INCLUDES}")
  endif()
  if(ARG_DEFINES)
    set_target_properties(${name} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
  endif()
  if(ARG_LIBS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARG_LIBS}")
  endif()
  if(ARG_LINK)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_OPTIONS "${ARG_LINK}")
  endif()
endfunction()

# No threads on the page (see engine/core/Platform.h).
_whirl_web_interface(Threads::Threads)
_whirl_web_interface(glm::glm INCLUDES "${_headers}")
# fmt without std::locale: its "{:L}" formats (the game writes none) group by a fixed ',' instead of
# asking the C++ locale, whose facets (money, time, wide characters...) would all come along.
set(_fmt_defines FMT_HEADER_ONLY "FMT_STATIC_THOUSANDS_SEPARATOR=','")
_whirl_web_interface(fmt::fmt INCLUDES "${_headers}" DEFINES ${_fmt_defines})
_whirl_web_interface(spdlog::spdlog INCLUDES "${_headers}" DEFINES SPDLOG_FMT_EXTERNAL ${_fmt_defines})
_whirl_web_interface(nlohmann_json::nlohmann_json INCLUDES "${_headers}")
_whirl_web_interface(SQLite::SQLite3 INCLUDES "${_libs}/include" LIBS "${_libs}/lib/libsqlite3.a")

set(BULLET_INCLUDE_DIRS "${_libs}/include/bullet")
_whirl_web_interface(PkgConfig::BULLET INCLUDES "${BULLET_INCLUDE_DIRS}" LIBS "${_libs}/lib/libBullet.a")

set(RECAST_INCLUDE_DIR "${_libs}/include/recastnavigation")
add_library(whirl_recast INTERFACE)
target_include_directories(whirl_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(whirl_recast INTERFACE "${_libs}/lib/libRecastBake.a" "${_libs}/lib/libRecast.a")

if(WHIRL_BUILD_RENDER)
  _whirl_web_interface(SDL2::SDL2 INCLUDES "${_libs}/include/SDL2" LIBS "${_libs}/lib/libSDL2.a")
  # WebGL 2 is the renderer's OpenGL ES 3.0; emscripten brings the GLES and EGL headers.
  _whirl_web_interface(PkgConfig::GLES LINK -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
  _whirl_web_interface(PkgConfig::EGL)
  _whirl_web_interface(PkgConfig::IMGUI INCLUDES "${_libs}/include/imgui" LIBS "${_libs}/lib/libimgui.a")
  _whirl_web_interface(PkgConfig::STB INCLUDES "${_headers}")
  set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_SOURCES "${CMAKE_CURRENT_LIST_DIR}/StbImageWrite.cpp")
  # OpenAL over Web Audio, emscripten's own.
  _whirl_web_interface(OpenAL::OpenAL LINK -lopenal)
  set(IMGUI_BACKENDS "${_libs}/share/imgui/backends")
  set(IMGUI_BACKEND_HEADERS "${_libs}/share/imgui/backends")
endif()
