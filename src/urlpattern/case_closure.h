// Case-insensitive classes as script engines see them. With the "i" and "v" flags a class
// matches a character when their simple case foldings meet, so "\p{Lu}" also matches "a" and
// "\P{Ll}" matches neither "a" nor "A". PCRE2's caseless mode folds literals and ranges but
// not properties or "\w"; these helpers close such a class under case folding.
#pragma once

#include <string>
#include <string_view>

namespace velkaris::urlpattern::detail {

// The simple case folding of `c` ("A" -> "a", "K" (Kelvin) -> "k"); `c` itself when it has none.
char32_t simple_case_fold(char32_t c);

// `items` is the body of a PCRE2 class, matched without caseless mode. Returns the code points
// that share a case folding with a member of that class without being members, as PCRE2 class
// items, so that "[" + items + result + "]" is closed under case folding. Thread-safe.
std::string case_closure_extras(const std::string& items);

}  // namespace velkaris::urlpattern::detail
