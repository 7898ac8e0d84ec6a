# Generated data the game reads at run time: fonts copied next to the data, and (from
# the content and sound issues) the data packages of androidBundles/.
set(VELQUOR_FONT_DIR ${VELQUOR_GEN_DATA_DIR}/fonts)
file(MAKE_DIRECTORY ${VELQUOR_FONT_DIR})
set(_mont ${CMAKE_SOURCE_DIR}/third_party/fonts/node_modules/@expo-google-fonts/montserrat)
set(_lato /usr/share/fonts/truetype/lato)
set(_fonts
  ${_mont}/600SemiBold/Montserrat_600SemiBold.ttf
  ${_mont}/500Medium/Montserrat_500Medium.ttf
  ${_lato}/Lato-Bold.ttf
  ${_lato}/Lato-Regular.ttf)
set(_font_outputs)
foreach(f IN LISTS _fonts)
  get_filename_component(n ${f} NAME)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "font ${f} is missing: run scripts/install-deps.sh")
  endif()
  add_custom_command(OUTPUT ${VELQUOR_FONT_DIR}/${n}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${VELQUOR_FONT_DIR}/${n}
    DEPENDS ${f})
  list(APPEND _font_outputs ${VELQUOR_FONT_DIR}/${n})
endforeach()
add_custom_target(velquor_fonts ALL DEPENDS ${_font_outputs})
add_dependencies(velquor velquor_fonts)

# Data packages are built by targets the content issues add to this list.
file(GLOB _data_cmake CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/data/*.cmake)
foreach(f IN LISTS _data_cmake)
  include(${f})
endforeach()
