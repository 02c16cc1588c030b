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

# Bullet and Recast/Detour: built from their Debian source packages with the web build's flags
# (cmake/native/libs.sh, once per compiler into the cache), so both builds run the same code.
set(_whirl_libs_script ${CMAKE_CURRENT_LIST_DIR}/native/libs.sh)
execute_process(COMMAND bash ${_whirl_libs_script} ${CMAKE_CXX_COMPILER}
                OUTPUT_VARIABLE _whirl_libs_out RESULT_VARIABLE _whirl_libs_rc)
if(NOT _whirl_libs_rc EQUAL 0)
  message(FATAL_ERROR "cmake/native/libs.sh could not build Bullet and Recast/Detour (see above)")
endif()
string(STRIP "${_whirl_libs_out}" _whirl_libs_out)
string(REGEX REPLACE ".*\n" "" WHIRL_NATIVE_LIBS "${_whirl_libs_out}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_whirl_libs_script}
             ${CMAKE_CURRENT_LIST_DIR}/debian-source.sh ${CMAKE_CURRENT_LIST_DIR}/web/sources.txt
             ${CMAKE_CURRENT_LIST_DIR}/web/fetch-sources.sh)

# Same target names as the web build's (cmake/web/Dependencies.cmake).
set(BULLET_INCLUDE_DIRS "${WHIRL_NATIVE_LIBS}/include/bullet")
add_library(PkgConfig::BULLET INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::BULLET PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${BULLET_INCLUDE_DIRS}"
                      INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${BULLET_INCLUDE_DIRS}"
                      INTERFACE_LINK_LIBRARIES "${WHIRL_NATIVE_LIBS}/lib/libBullet.a")

set(RECAST_INCLUDE_DIR "${WHIRL_NATIVE_LIBS}/include/recastnavigation")
add_library(whirl_recast INTERFACE)
target_include_directories(whirl_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(whirl_recast INTERFACE "${WHIRL_NATIVE_LIBS}/lib/libRecast.a")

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
