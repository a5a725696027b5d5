#include <pcre2.h>

#include <cstring>

// Every compiled pattern is this one, which matches nothing.
struct pcre2_code {
  int unused = 0;
};
struct pcre2_match_data {
  PCRE2_SIZE ovector[2] = {PCRE2_UNSET, PCRE2_UNSET};
};

namespace {
constexpr int kNoMatch = -1;  // PCRE2_ERROR_NOMATCH
pcre2_code never_matches;
}  // namespace

extern "C" {

pcre2_code* pcre2_compile(PCRE2_SPTR, PCRE2_SIZE, uint32_t, int* error_code,
                          PCRE2_SIZE* error_offset, pcre2_compile_context*) {
  *error_code = 0;
  *error_offset = 0;
  return &never_matches;
}
void pcre2_code_free(pcre2_code*) {}
int pcre2_get_error_message(int, PCRE2_UCHAR* buffer, PCRE2_SIZE size) {
  static const char kMessage[] = "regular expressions are not available in this build";
  if (size == 0) return -1;
  const PCRE2_SIZE length = sizeof kMessage - 1 < size - 1 ? sizeof kMessage - 1 : size - 1;
  std::memcpy(buffer, kMessage, length);
  buffer[length] = 0;
  return static_cast<int>(length);
}
int pcre2_jit_compile(pcre2_code*, uint32_t) { return -1; }
int pcre2_pattern_info(const pcre2_code*, uint32_t what, void* where) {
  if (what != PCRE2_INFO_CAPTURECOUNT) return -1;
  *static_cast<uint32_t*>(where) = 0;
  return 0;
}
int pcre2_substring_number_from_name(const pcre2_code*, PCRE2_SPTR) { return -1; }
pcre2_match_data* pcre2_match_data_create(uint32_t, pcre2_general_context*) {
  return new pcre2_match_data;
}
void pcre2_match_data_free(pcre2_match_data* data) { delete data; }
pcre2_match_context* pcre2_match_context_create(pcre2_general_context*) { return nullptr; }
int pcre2_set_match_limit(pcre2_match_context*, uint32_t) { return 0; }
int pcre2_set_depth_limit(pcre2_match_context*, uint32_t) { return 0; }
int pcre2_set_heap_limit(pcre2_match_context*, uint32_t) { return 0; }
int pcre2_match(const pcre2_code*, PCRE2_SPTR, PCRE2_SIZE, PCRE2_SIZE, uint32_t, pcre2_match_data*,
                pcre2_match_context*) {
  return kNoMatch;
}
PCRE2_SIZE* pcre2_get_ovector_pointer(pcre2_match_data* data) { return data->ovector; }

}  // extern "C"
