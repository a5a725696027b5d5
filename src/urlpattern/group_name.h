// Group names as script syntax writes them, in "(?<name>" and "\k<name>".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velkaris::urlpattern::detail {

// `raw` is the text between "<" and ">". Decodes its "\uXXXX" and "\u{X...}" escapes (a
// surrogate pair may be written as two) and checks that the result is an identifier: ID_Start,
// "$" or "_" first, then ID_Continue, "$", ZWNJ or ZWJ. Returns the name as UTF-8, or nothing
// when it is not a valid name. Thread-safe.
std::optional<std::string> decode_group_name(std::string_view raw);

}  // namespace velkaris::urlpattern::detail
