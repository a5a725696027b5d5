// libidn2 linked into the program (Linux: the system's shared library).
#include "url/idn2_library.h"

#include <idn2.h>

namespace velkaris::url::detail {

int idn2_to_ascii_8z_call(const char* input, char** output, int flags) {
  return idn2_to_ascii_8z(input, output, flags);
}

void free_idn2_output(char* output) { idn2_free(output); }

}  // namespace velkaris::url::detail
