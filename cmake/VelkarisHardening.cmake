# Hardening of every program and library the tree builds, as Debian asks of a package's binaries
# (its hardening-check and lintian read them) and as Windows' loader can enforce:
#
# - Linux (GCC or Clang): position-independent code and programs (PIE), so that the loader can
#   place them at random; stack canaries in functions with arrays or addresses of locals
#   (-fstack-protector-strong) and stack-clash probes; the glibc functions checked for overflow
#   (_FORTIFY_SOURCE=2, which works only with optimisation: debug builds go without it, where
#   glibc would warn and -Werror stop); relocations read-only and bound at start-up
#   (-z relro -z now), so that no table of function pointers stays writable.
# - Windows (mingw-w64): a relocatable image that may be placed anywhere in 64-bit space
#   (--dynamicbase --high-entropy-va) with data never executable (--nxcompat); no link time
#   stamp in the image (--no-insert-timestamp), so that the same sources give the same file.
#   tests/win32/check_pe_flags.py checks the result.
include_guard(GLOBAL)

if(WIN32)
  if(NOT MSVC)
    add_link_options(LINKER:--dynamicbase,--high-entropy-va,--nxcompat,--no-insert-timestamp)
  endif()
  return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  return()
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

add_compile_options(-fstack-protector-strong -fstack-clash-protection)
# (A build's own -D_FORTIFY_SOURCE, e.g. from dpkg-buildflags, is replaced rather than doubled.)
add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>"
                    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
add_link_options(LINKER:-z,relro LINKER:-z,now)
