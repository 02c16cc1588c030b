# Every library comes from Debian packages installed by scripts/deps.
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/web/Dependencies.cmake)  # the same targets, built for wasm
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(glm REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json REQUIRED)

# Bullet: Debian's BulletConfig.cmake is broken, the pkg-config file is right (single precision).
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

# Recast/Detour ship neither a .pc nor a config file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib Recast Detour DetourCrowd)
  find_library(${lib}_LIBRARY ${lib} REQUIRED)
endforeach()
add_library(whirl_recast INTERFACE)
target_include_directories(whirl_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(whirl_recast INTERFACE ${DetourCrowd_LIBRARY} ${Detour_LIBRARY} ${Recast_LIBRARY})

if(WHIRL_BUILD_RENDER)
  find_package(SDL2 REQUIRED CONFIG)
  pkg_check_modules(GLES REQUIRED IMPORTED_TARGET glesv2)
  pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
  find_package(OpenAL REQUIRED)
endif()

if(WHIRL_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(WHIRL_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
