# The sound package: velquor-tools synthesises the twenty clips and the fireworks' two (no
# recorded audio goes into the game) and writes androidBundles/sounds, a zip archive with one
# WAV entry per clip, in the build's data folder. The synthesis is seeded, so every build writes the same bytes.
if(NOT TARGET velquor-tools)
  message(FATAL_ERROR "the sound package needs velquor-tools (src/app/tools_main.cpp)")
endif()

set(_velquor_sounds ${VELQUOR_GEN_DATA_DIR}/androidBundles/sounds)
add_custom_command(OUTPUT ${_velquor_sounds}
  COMMAND velquor-tools synth-sounds --output ${_velquor_sounds}
  DEPENDS velquor-tools
    ${CMAKE_SOURCE_DIR}/src/tools/SoundSynth.cpp ${CMAKE_SOURCE_DIR}/src/tools/SoundSynth.h
  COMMENT "Synthesising the sound package"
  VERBATIM)
add_custom_target(velquor_sound_package ALL DEPENDS ${_velquor_sounds})
add_dependencies(velquor velquor_sound_package)
# Synthesis is arithmetic over a few million samples: optimised even in debug builds, so the
# build and the tests do not wait on it. Without fast-math every optimisation level gives
# the same IEEE results, hence the same bytes.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/tools/SoundSynth.cpp
  TARGET_DIRECTORY velquor_features PROPERTIES COMPILE_OPTIONS "-O2")
