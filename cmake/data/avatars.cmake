# The avatar pictures: tools/avatars/make_avatars.py draws the 110 portraits as SVG and
# rsvg-convert renders each to Avatars/avatar_NNN.png (256x256, transparent outside the
# circle) in the build's data folder, several at a time. The drawing is seeded, so every
# build writes the same pictures; they are redrawn only when the generator changes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(VELQUOR_RSVG rsvg-convert)
if(NOT VELQUOR_RSVG)
  message(FATAL_ERROR "rsvg-convert is missing (librsvg2-bin): run scripts/install-deps.sh")
endif()

set(_avatar_tool ${CMAKE_SOURCE_DIR}/tools/avatars/make_avatars.py)
set(_avatar_dir ${VELQUOR_GEN_DATA_DIR}/Avatars)
set(_avatar_pngs)
foreach(n RANGE 1 110)
  string(LENGTH "${n}" _len)
  if(_len EQUAL 1)
    set(n 00${n})
  elseif(_len EQUAL 2)
    set(n 0${n})
  endif()
  list(APPEND _avatar_pngs ${_avatar_dir}/avatar_${n}.png)
endforeach()
add_custom_command(OUTPUT ${_avatar_pngs}
  COMMAND ${Python3_EXECUTABLE} ${_avatar_tool} --svg ${CMAKE_BINARY_DIR}/avatars-svg
    --png ${_avatar_dir} --rsvg ${VELQUOR_RSVG} --size 256 --jobs 6
  DEPENDS ${_avatar_tool}
  COMMENT "Drawing the 110 avatar pictures"
  VERBATIM)
add_custom_target(velquor_avatars ALL DEPENDS ${_avatar_pngs})
add_dependencies(velquor velquor_avatars)
