# The time that every build of one commit writes into its programs (the PE
# header's time stamp) and its download package, so that builds of the same
# commit are byte for byte the same wherever and whenever they run.
#
# SOURCE_DATE_EPOCH from the environment, as seen when configuring, wins;
# otherwise it is the last commit's time, read again whenever HEAD moves.
# Sets VELMORA_SOURCE_DATE_EPOCH (seconds since 1970, UTC).

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VELMORA_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT VELMORA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be seconds since 1970, not '${VELMORA_SOURCE_DATE_EPOCH}'")
  endif()
else()
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE VELMORA_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A commit, amend, checkout or reset rewrites HEAD or appends to its
    # log: the build then configures again and takes the new time.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute
                            --git-path HEAD --git-path logs/HEAD
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE head_files OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REPLACE "\n" ";" head_files "${head_files}")
    foreach(file IN LISTS head_files)
      if(EXISTS "${file}")
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
      endif()
    endforeach()
  endif()
  if(NOT VELMORA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    string(TIMESTAMP VELMORA_SOURCE_DATE_EPOCH "%s" UTC)
    message(WARNING "Neither SOURCE_DATE_EPOCH nor a git history: the programs and the "
                    "package carry this build's time and will differ from any other build.")
  endif()
endif()

# GNU ld (binutils 2.40) writes SOURCE_DATE_EPOCH from its environment as the
# PE time stamp; the image checksum, computed over the file, then follows.
# A changed time changes the link command, so the program is linked again.
# (<LANG>_LINKER_LAUNCHER needs CMake 3.21, as the presets' version 3 does.)
function(velmora_link_at_source_date target)
  set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER
    ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VELMORA_SOURCE_DATE_EPOCH})
endfunction()
