# The question packages: data/Databases/<CODE>.json becomes androidBundles/data<code> (a zip
# archive with the entry database<CODE>) in the build's data folder, for every edition whose
# source is present. velquor-tools checks that each source reads as a database first.
if(NOT TARGET velquor-tools)
  message(FATAL_ERROR "the question packages need velquor-tools (src/app/tools_main.cpp)")
endif()

set(_velquor_editions EN BR CO DE ES FR GB GR HU IT NL PL PR RO RU TRI VIE CZ)
# Globbed so that a newly added edition source re-runs the configuration by itself.
file(GLOB _velquor_question_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/Databases/*.json)
set(_velquor_packages)
foreach(code IN LISTS _velquor_editions)
  set(src ${CMAKE_SOURCE_DIR}/data/Databases/${code}.json)
  if(NOT src IN_LIST _velquor_question_sources)
    continue()
  endif()
  string(TOLOWER ${code} lower)
  set(out ${VELQUOR_GEN_DATA_DIR}/androidBundles/data${lower})
  add_custom_command(OUTPUT ${out}
    COMMAND velquor-tools pack --code ${code} --input ${src} --output ${out}
    DEPENDS velquor-tools ${src}
    COMMENT "Packing the ${code} questions"
    VERBATIM)
  list(APPEND _velquor_packages ${out})
endforeach()
add_custom_target(velquor_question_packages ALL DEPENDS ${_velquor_packages})
add_dependencies(velquor velquor_question_packages)
# The linter measures with the game's fonts, which the build copies next to the data.
add_dependencies(velquor-tools velquor_fonts)
