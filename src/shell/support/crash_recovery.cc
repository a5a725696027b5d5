#include "shell/support/crash_recovery.h"

#include <cstdio>

namespace velkaris::shell {
namespace {

// `text` as a JavaScript string literal that is also safe inside a <script> element: no quote,
// backslash, line break or "</script" can end it early.
std::string script_string(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else if (c == 0xe2 && text.substr(i + 1, 1) == "\x80" &&
               (text.substr(i + 2, 1) == "\xa8" || text.substr(i + 2, 1) == "\xa9")) {
      // U+2028 and U+2029 end a line in older JavaScript.
      out += text[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

CrashRecovery::Action CrashRecovery::on_crash(Clock::time_point now) {
  while (!crashes_.empty() && now - crashes_.front() >= kWindow) crashes_.pop_front();
  crashes_.push_back(now);
  return static_cast<int>(crashes_.size()) >= kMaxCrashes ? Action::kShowMessage : Action::kReload;
}

HangWatch::Action HangWatch::on_unresponsive(Clock::time_point now) {
  if (!first_ || now - last_ > kGap) first_ = now;
  last_ = now;
  if (now - *first_ < kGrace) return Action::kWait;
  first_.reset();
  return Action::kReload;
}

std::string crash_page_html(const Texts& texts, std::string_view return_address) {
  std::string page =
      "<!doctype html><html><head><meta charset=\"utf-8\"><style>"
      "html{background:#242424;color:#ddd;font-family:sans-serif}"
      "body{margin:3em}button{font-size:1em;padding:.4em 1.2em}</style></head>"
      "<body><p>" +
      html_text(texts.crash_page_message) + "</p>";
  const std::string button = html_text(texts.crash_page_reload_button);
  if (return_address.empty()) {
    page += "<button id=\"reload\" onclick=\"location.reload()\">" + button + "</button>";
  } else {
    page += "<button id=\"reload\">" + button +
            "</button><script>"
            "document.getElementById(\"reload\").onclick=function(){location.replace(" +
            script_string(return_address) + ")}</script>";
  }
  return page + "</body></html>";
}

}  // namespace velkaris::shell
