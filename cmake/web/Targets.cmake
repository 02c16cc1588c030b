# How the web build links its two programs: the game as a page (whirl.js, whirl.wasm and
# whirl.data with the arenas and the UI font; scripts/web puts the page around them) and the
# soak run for node, which plays seeded matches with the game's invariants checked.
set(_font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
if(TARGET whirl)
  target_link_options(whirl PRIVATE
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
    -lidbfs.js
    "SHELL:-sEXPORTED_FUNCTIONS=_main,_malloc,_free,_whirl_name_typed,_whirl_name_done"
    "SHELL:-sEXPORTED_RUNTIME_METHODS=FS,IDBFS,UTF8ToString,allocateUTF8"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${_font}@${_font}")
  set_property(TARGET whirl APPEND PROPERTY LINK_DEPENDS ${_font})
endif()
if(TARGET whirl_soak)
  target_link_options(whirl_soak PRIVATE
    -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sEXIT_RUNTIME=1
    "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/assets@/assets")
endif()
