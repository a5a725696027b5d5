#include "shell/common/texts.h"

namespace velkaris::shell {

std::string fill_text(std::string_view text,
                      std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    if (open == std::string_view::npos) break;
    out += text.substr(at, open - at);
    at = open;
    const std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    const std::string_view name = text.substr(open + 1, close - open - 1);
    bool replaced = false;
    for (const auto& [placeholder, value] : values) {
      if (placeholder == name) {
        out += value;
        replaced = true;
        break;
      }
    }
    if (replaced) {
      at = close + 1;
    } else {
      // Not one of ours: kept, and the search goes on after its brace.
      out += '{';
      at = open + 1;
    }
  }
  out += text.substr(at);
  return out;
}

std::string html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace velkaris::shell
