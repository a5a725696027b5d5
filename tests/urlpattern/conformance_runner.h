// Runs entries of the web platform's URL pattern conformance data format: constructor
// arguments, the expected component pattern strings (or "error"), and inputs with the expected
// match. Argument lists are mapped onto the C++ API:
//  - a pattern dictionary or input dictionary is an Init; its "baseURL" is Init::base_url;
//  - a string plus a string is compile(pattern, base_url) / test(url, base_url);
//  - "ignoreCase" options become Options.
// Shapes the script API rejects at run time and the C++ API rejects at compile time (a
// dictionary followed by a base URL string, options followed by a base URL) must expect
// "error".
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace velkaris::urlpattern::testing {

// Parses data in that format. The script API takes USVStrings, which turn lone surrogates into
// U+FFFD; the data's "\uD83D"-style escapes, which UTF-8 cannot carry, get the same.
nlohmann::json parse_conformance_data(const std::string& text);

// Runs one entry; returns "" when it passes, otherwise what went wrong.
std::string run_conformance_entry(const nlohmann::json& entry);

}  // namespace velkaris::urlpattern::testing
