// UTF-8 (the shell's texts) to and from UTF-16 (the Windows API's).
#pragma once

#include <string>
#include <string_view>

namespace velkaris::shell::win32 {

// Invalid UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

}  // namespace velkaris::shell::win32
