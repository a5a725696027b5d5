# Each library sees only the headers of the libraries it links. No library exports src/ as an
# include root: velkaris_headers() gives the target a folder of its own under the build tree
# that holds links to the headers of the folders it names (not their subfolders), each under
# its src/-relative path, so that `#include "shell/bridge/host.h"` resolves only in targets
# that link the bridge. An include that runs against the layering fails to compile.
#
#   velkaris_headers(TARGET [INTERFACE] [FOLDERS folder...])
#
# FOLDERS are relative to the current source folder ("." by default).
function(velkaris_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INTERFACE" "" "FOLDERS")
  if(NOT arg_FOLDERS)
    set(arg_FOLDERS ".")
  endif()
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  file(REMOVE_RECURSE "${root}")
  foreach(folder IN LISTS arg_FOLDERS)
    get_filename_component(source "${CMAKE_CURRENT_SOURCE_DIR}/${folder}" ABSOLUTE)
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}/src" "${source}")
    file(GLOB headers CONFIGURE_DEPENDS "${source}/*.h" "${source}/*.inc")
    foreach(header IN LISTS headers)
      get_filename_component(name "${header}" NAME)
      file(MAKE_DIRECTORY "${root}/${relative}")
      file(CREATE_LINK "${header}" "${root}/${relative}/${name}" SYMBOLIC)
    endforeach()
  endforeach()
  if(arg_INTERFACE)
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()
