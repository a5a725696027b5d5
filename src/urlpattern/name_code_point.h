// Which code points may appear in a named group (":name"): those of script identifiers.
#pragma once

namespace velkaris::urlpattern::detail {

// `first` selects the rule for the first code point (ID_Start, "$", "_") over the rule for
// the following ones (ID_Continue, "$", ZWNJ, ZWJ).
bool is_name_code_point(char32_t cp, bool first);

}  // namespace velkaris::urlpattern::detail
