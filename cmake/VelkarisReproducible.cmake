# The same sources give the same bytes, wherever they were checked out and built: no absolute
# path of the source or build folder reaches an object file (__FILE__, debug information), and
# what the build stamps with a time takes the time of the sources instead of the clock's.
#
# VELKARIS_SOURCE_DATE_EPOCH is that time: $SOURCE_DATE_EPOCH when the build is given one (as
# scripts/package does, from the commit's date), else the last commit's date, else 0.
include_guard(GLOBAL)

if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  # The build folder second: it may lie inside the source folder, and the last matching map wins.
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                      "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VELKARIS_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(VELKARIS_SOURCE_DATE_EPOCH 0)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" RESULT_VARIABLE _result
                    OUTPUT_VARIABLE _commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(_result EQUAL 0 AND _commit_time MATCHES "^[0-9]+$")
      set(VELKARIS_SOURCE_DATE_EPOCH "${_commit_time}")
    endif()
  endif()
endif()
if(NOT VELKARIS_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be seconds since 1970, got "
                      "\"${VELKARIS_SOURCE_DATE_EPOCH}\"")
endif()
