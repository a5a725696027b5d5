// UTF-8 (the shell's texts) to and from UTF-16 (the Windows API's), and standard error.
#pragma once

#include <string>
#include <string_view>

namespace velkaris::shell::win32 {

// Invalid UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// Writes `text` (UTF-8) to standard error. A GUI program usually has none: then only when
// someone gave it one.
void write_standard_error(std::string_view text);

}  // namespace velkaris::shell::win32
