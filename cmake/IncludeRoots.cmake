# Each layer's headers are reached through a folder of their own in the build tree that holds one
# link, named after the layer (include-roots/game/game -> src/game). A target adds its own layer's
# folder and gets the folders below it only through what it links, so "game/..." cannot be found
# from the engine, nor "render/..." from the game: a wrong include fails the build.
function(whirl_include_root target layer)
  set(root "${CMAKE_BINARY_DIR}/include-roots/${layer}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/${layer}" "${root}/${layer}" SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()

# The system folders hold the window layer's headers too (<SDL2/SDL.h>, <GLES3/gl3.h>,
# <imgui/imgui.h>, <AL/al.h>), reachable from anywhere. Targets that must build headless search
# first a folder of same-named headers that each stop the build with a message saying so.
set(WHIRL_WINDOW_HEADER_DIRS SDL2 GL GLES GLES2 GLES3 EGL KHR AL imgui)
function(whirl_headless target)
  set(root "${CMAKE_BINARY_DIR}/include-roots/headless")
  get_property(made GLOBAL PROPERTY WHIRL_HEADLESS_MADE)
  if(NOT made)
    foreach(dir ${WHIRL_WINDOW_HEADER_DIRS})
      file(GLOB_RECURSE headers RELATIVE /usr/include LIST_DIRECTORIES false /usr/include/${dir}/*.h)
      foreach(header ${headers})
        file(CONFIGURE OUTPUT "${root}/${header}" CONTENT
          "#error \"<${header}> belongs to the window layer: the engine and the game build headless (SDL, GL, ImGui and OpenAL live in src/render)\"\n")
      endforeach()
    endforeach()
    set_property(GLOBAL PROPERTY WHIRL_HEADLESS_MADE TRUE)
  endif()
  target_include_directories(${target} BEFORE PRIVATE "${root}")
endfunction()
