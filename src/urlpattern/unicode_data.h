// Unicode data that regexp groups need and PCRE2 does not expose, generated from Debian's
// unicode-data package by tools/unicode-data/gen_unicode_data.py into generated/unicode_data.inc.
#pragma once

#include <span>
#include <string_view>

namespace velkaris::urlpattern::detail {

struct CaseFolding {
  char32_t from;
  char32_t to;  // the simple case folding of `from`
};

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// One of the emoji properties of strings. RGI_Emoji is the union of all of them.
struct StringProperty {
  std::string_view name;  // "Basic_Emoji", ...
  std::span<const CodePointRange> singles;
  std::string_view sequences;  // UTF-8 sequences of two or more code points, each ended by NUL
};

// Every code point whose simple case folding is another code point, in code point order.
std::span<const CaseFolding> simple_case_foldings();
std::span<const StringProperty> string_properties();

}  // namespace velkaris::urlpattern::detail
