// The part of PCRE2's interface that the URL pattern library uses. Debian ships no Windows
// build of PCRE2, so the Windows build has no regular expressions: every pattern "compiles"
// and matches nothing. URL patterns that need one (any with a wildcard or a named group)
// therefore never match there, which keeps the host bridge closed to remote pages instead of
// opening it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t PCRE2_UCHAR;
typedef const PCRE2_UCHAR* PCRE2_SPTR;
typedef size_t PCRE2_SIZE;

typedef struct pcre2_code pcre2_code;
typedef struct pcre2_match_data pcre2_match_data;
typedef struct pcre2_match_context pcre2_match_context;
typedef struct pcre2_compile_context pcre2_compile_context;
typedef struct pcre2_general_context pcre2_general_context;

#define PCRE2_ZERO_TERMINATED (~(PCRE2_SIZE)0)
#define PCRE2_UNSET (~(PCRE2_SIZE)0)
#define PCRE2_CASELESS 0x00000008u
#define PCRE2_DOLLAR_ENDONLY 0x00000010u
#define PCRE2_MATCH_UNSET_BACKREF 0x00000200u
#define PCRE2_NEVER_BACKSLASH_C 0x00100000u
#define PCRE2_UTF 0x00080000u
#define PCRE2_JIT_COMPLETE 0x00000001u
#define PCRE2_INFO_CAPTURECOUNT 4

pcre2_code* pcre2_compile(PCRE2_SPTR pattern, PCRE2_SIZE length, uint32_t options, int* error_code,
                          PCRE2_SIZE* error_offset, pcre2_compile_context* context);
void pcre2_code_free(pcre2_code* code);
int pcre2_get_error_message(int error_code, PCRE2_UCHAR* buffer, PCRE2_SIZE size);
int pcre2_jit_compile(pcre2_code* code, uint32_t options);
int pcre2_pattern_info(const pcre2_code* code, uint32_t what, void* where);
int pcre2_substring_number_from_name(const pcre2_code* code, PCRE2_SPTR name);
pcre2_match_data* pcre2_match_data_create(uint32_t pairs, pcre2_general_context* context);
void pcre2_match_data_free(pcre2_match_data* data);
pcre2_match_context* pcre2_match_context_create(pcre2_general_context* context);
int pcre2_set_match_limit(pcre2_match_context* context, uint32_t value);
int pcre2_set_depth_limit(pcre2_match_context* context, uint32_t value);
int pcre2_set_heap_limit(pcre2_match_context* context, uint32_t value);
int pcre2_match(const pcre2_code* code, PCRE2_SPTR subject, PCRE2_SIZE length,
                PCRE2_SIZE start_offset, uint32_t options, pcre2_match_data* data,
                pcre2_match_context* context);
PCRE2_SIZE* pcre2_get_ovector_pointer(pcre2_match_data* data);

#ifdef __cplusplus
}
#endif
