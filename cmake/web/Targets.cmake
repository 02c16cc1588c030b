# How the web build links its two programs: the game as a page (whirl.js, whirl.wasm and
# whirl.data with the arenas and the UI font; scripts/web puts the page around them) and the
# soak run for node, which plays seeded matches with the game's invariants checked.
set(_font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
# The UI font with the glyphs the UI draws: its atlas holds Basic Latin, Latin-1 and, in the
# smaller sizes, Latin Extended-A (src/render/UiRenderer.cpp), so any other glyph in the file
# would be downloaded and never drawn. Without hinting, and without the layout and kerning tables
# Dear ImGui does not read. Same path as on the desktop, so the game finds it where it looks.
# (A wider atlas needs these ranges widened with it.)
set(_font_subset ${CMAKE_BINARY_DIR}/web-font/DejaVuSans-Bold.ttf)
add_custom_command(OUTPUT ${_font_subset}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/web-font
  COMMAND pyftsubset ${_font} --output-file=${_font_subset} --no-hinting "--unicodes=U+0020-017F,U+FFFD"
          --layout-features= --name-IDs= --drop-tables+=kern,GDEF,GPOS,GSUB,FFTM
  DEPENDS ${_font} ${CMAKE_CURRENT_LIST_FILE} VERBATIM)
add_custom_target(whirl_web_font DEPENDS ${_font_subset})
# Code that runs at start-up, on a tap or once a match, never in the simulation's step: built for
# size (-Oz). Floats come out the same at any optimisation level here (no fast math, nothing fused), so
# the matches stay the same; the per-frame drawing and everything a match steps keep -O3. The
# soak's checker (game/sim/SoakChecker.cpp) is not in the page and keeps -O3 too: it reads every
# event line after every frame, and the soak under node is timed against the desktop's.
set(WHIRL_WEB_SMALL_SOURCES
  app/main.cpp app/web/GameLoop.cpp app/CardPortraits.cpp app/SettingsApplier.cpp app/PauseKeys.cpp
  render/Window.cpp render/GlProgram.cpp render/Audio.cpp render/AudioBridge.cpp render/GamepadHaptics.cpp
  render/QualityGovernor.cpp render/FrameStats.cpp
  engine/data/JsonDocument.cpp engine/data/JsonReader.cpp engine/data/RegularFile.cpp engine/core/Log.cpp
  game/arena/ArenaLoader.cpp game/arena/ArenaValidator.cpp game/arena/ArenaEdges.cpp
  game/sim/ReplayCodec.cpp
  # what builds an arena, its navigation mesh and the looks of whatever spawns in it
  engine/graphics/MeshFactory.cpp engine/nav/NavMesh.cpp game/core/HeroCards.cpp
  game/arena/ArenaBuilder.cpp game/arena/ArenaNav.cpp game/arena/ArenaPlayability.cpp game/arena/ArenaScaler.cpp
  game/arena/LookKit.cpp game/arena/HeroLooks.cpp game/arena/MobLooks.cpp game/arena/PropLooks.cpp
  game/arena/SceneryLooks.cpp game/arena/SwordLooks.cpp game/arena/MobFactory.cpp game/arena/PropFactory.cpp)
file(GLOB_RECURSE _small_dirs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/engine/prefs/*.cpp
     ${CMAKE_SOURCE_DIR}/src/game/services/*.cpp ${CMAKE_SOURCE_DIR}/src/game/ui/*.cpp)
foreach(source ${WHIRL_WEB_SMALL_SOURCES})
  list(APPEND _small_dirs ${CMAKE_SOURCE_DIR}/src/${source})
endforeach()
# The UI that moves every frame of a match (the sinking and tumbling of the fallen, the menu's
# camera, the bars and the leaderboard that follow the fighters) keeps -O3: at -Oz its glm
# arithmetic stays calls, a fifth of the browser's simulation time.
set(WHIRL_WEB_PER_FRAME_UI DeathEffects MenuCamera LeaderboardUI LeaderboardElement MobUi HealthBar
  CharacterUi CameraEffects SliceableUi WaterWarning DamageUi FirstMatchHint UIManager)
foreach(name ${WHIRL_WEB_PER_FRAME_UI})
  list(REMOVE_ITEM _small_dirs ${CMAKE_SOURCE_DIR}/src/game/ui/${name}.cpp)
endforeach()
foreach(target whirl whirl_windowed whirl_render whirl_engine whirl_game)
  if(TARGET ${target})
    set_source_files_properties(${_small_dirs} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Oz)
  endif()
endforeach()
if(TARGET whirl)
  target_link_options(whirl PRIVATE
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
    -lidbfs.js
    "SHELL:-sEXPORTED_FUNCTIONS=_main,_malloc,_free,_whirl_name_typed,_whirl_name_done,_whirl_pace,_whirl_replay_take,_whirl_replay_seed,_whirl_replay_open,_whirl_replay_leave,_whirl_event_lines"
    "SHELL:-sEXPORTED_RUNTIME_METHODS=FS,IDBFS,ccall,UTF8ToString,allocateUTF8"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${_font_subset}@${_font}")
  add_dependencies(whirl whirl_web_font)
  set_property(TARGET whirl APPEND PROPERTY LINK_DEPENDS ${_font_subset})
endif()
if(TARGET whirl_soak)
  target_link_options(whirl_soak PRIVATE
    -sENVIRONMENT=node -lnodefs.js -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sEXIT_RUNTIME=1
    "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/assets@/assets")
endif()
