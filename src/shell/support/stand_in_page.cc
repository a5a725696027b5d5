#include "shell/support/stand_in_page.h"

#include <cstdio>

#include "shell/common/texts.h"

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

std::string stand_in_page_html(const StandInPage& page) {
  std::string html =
      "<!doctype html><html><head><meta charset=\"utf-8\"><style>"
      "html{background:#242424;color:#ddd;font-family:sans-serif}"
      "body{margin:3em}h1{font-size:1.4em;font-weight:normal;color:#fff}"
      "button{font-size:1em;padding:.4em 1.2em;background:#3a3a3a;color:#eee;"
      "border:1px solid #555;border-radius:4px}</style></head><body>";
  if (!page.title.empty()) html += "<h1>" + html_text(page.title) + "</h1>";
  for (const std::string& paragraph : page.paragraphs) {
    html += "<p>" + html_text(paragraph) + "</p>";
  }
  const std::string button = html_text(page.button);
  if (page.return_address.empty()) {
    html += "<button id=\"reload\" onclick=\"location.reload()\">" + button + "</button>";
  } else {
    html += "<button id=\"reload\">" + button +
            "</button><script>"
            "document.getElementById(\"reload\").onclick=function(){location.replace(" +
            script_string(page.return_address) + ")}</script>";
  }
  return html + "</body></html>";
}

}  // namespace velkaris::shell
