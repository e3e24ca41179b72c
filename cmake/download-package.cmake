# The download package, built with everything else into <build>/dist:
#   Velmora-<version>-win32.zip  the programs, 使用说明.txt and LICENSE.txt
#   the programs themselves, and SHA256SUMS over the zip and the programs.
# velmora_download_package(<program target>...) lists the programs in the
# zip's order and links each of them at the source date, so that every
# build of one commit gives the same bytes (scripts/make_package.py).
include(${CMAKE_CURRENT_LIST_DIR}/source-date-epoch.cmake)
find_package(Python3 COMPONENTS Interpreter)

function(velmora_download_package)
  foreach(program IN LISTS ARGN)
    velmora_link_at_source_date(${program})
  endforeach()
  if(NOT Python3_Interpreter_FOUND)
    message(STATUS "No Python 3: no download package")
    return()
  endif()

  set(dir ${PROJECT_BINARY_DIR}/dist)
  set(zip Velmora-${PROJECT_VERSION}-win32.zip)
  set(script ${PROJECT_SOURCE_DIR}/scripts/make_package.py)
  set(guide ${PROJECT_SOURCE_DIR}/docs/使用说明.txt)
  set(licence ${PROJECT_SOURCE_DIR}/LICENSE)
  set(program_args)
  foreach(program IN LISTS ARGN)
    list(APPEND program_args --program $<TARGET_FILE:${program}>)
  endforeach()
  # The time is part of the command; this file makes it a dependency too.
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/source_date_epoch CONTENT "${VELMORA_SOURCE_DATE_EPOCH}\n")
  # The programs' copies are made with these two.
  add_custom_command(OUTPUT ${dir}/${zip} ${dir}/SHA256SUMS
    COMMAND ${Python3_EXECUTABLE} ${script} --out ${dir} --zip ${zip}
            --epoch ${VELMORA_SOURCE_DATE_EPOCH} ${program_args}
            --text 使用说明.txt=${guide} --text LICENSE.txt=${licence}
    DEPENDS ${ARGN} ${script} ${guide} ${licence} ${PROJECT_BINARY_DIR}/source_date_epoch
    COMMENT "Download package ${zip}"
    VERBATIM)
  add_custom_target(download_package ALL DEPENDS ${dir}/${zip} ${dir}/SHA256SUMS)
endfunction()
