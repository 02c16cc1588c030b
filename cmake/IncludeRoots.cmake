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
