// The part of libidn2's interface that the URL library uses, answered by Windows' own IDNA
// conversion (IdnToAscii). Debian ships no Windows build of libidn2.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum {
  IDN2_OK = 0,
  IDN2_MALLOC = -100,
  IDN2_ENCODING_ERROR = -200,
  IDN2_DISALLOWED = -304,
  IDN2_HYPHEN_STARTEND = -305,
  IDN2_2HYPHEN = -303,
  IDN2_TOO_BIG_LABEL = -206,
  IDN2_TOO_BIG_DOMAIN = -205,
  IDN2_PUNYCODE_BAD_INPUT = -202,
  IDN2_PUNYCODE_BIG_OUTPUT = -203,
  IDN2_PUNYCODE_OVERFLOW = -204,
  IDN2_INVALID_NONTRANSITIONAL = -319,
};

enum {
  IDN2_NFC_INPUT = 1,
  IDN2_NONTRANSITIONAL = 8,
};

int idn2_to_ascii_8z(const char* input, char** output, int flags);
void idn2_free(void* ptr);

#ifdef __cplusplus
}
#endif
