#include "urlpattern/pattern_limits.h"

#include "base/utf8.h"

namespace velkaris::urlpattern::detail {

base::Result<void> check_pattern_text(std::string_view text) {
  if (text.size() > kMaxPatternBytes) {
    return base::Error{"Pattern is too long (" + std::to_string(text.size()) + " bytes; at most " +
                       std::to_string(kMaxPatternBytes) + ")"};
  }
  if (!base::utf8::is_valid(text)) return base::Error{"Pattern is not valid UTF-8"};
  return base::success();
}

std::string quote(std::string_view text) {
  constexpr std::size_t kShown = 80;
  std::string result = "\"";
  if (text.size() <= kShown) {
    result += text;
    return result + "\"";
  }
  std::size_t end = kShown;
  // Cut at a code point boundary.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  result += text.substr(0, end);
  return result + "\"... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace velkaris::urlpattern::detail
