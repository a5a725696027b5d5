// The pages the shell shows in a web view in place of a page (one that keeps crashing, one that
// could not be loaded): one dark style, the application's words as text, and a button that
// loads the page again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velkaris::shell {

struct StandInPage {
  std::string title;                    // a heading; none when empty
  std::vector<std::string> paragraphs;  // plain text, one paragraph each
  std::string button;                   // the label of the button that loads the page again
  // Empty: the page stands in at the page's own address and its button reloads (which the
  // backend turns into a load of that address). Otherwise its button goes there.
  std::string return_address;
};

std::string stand_in_page_html(const StandInPage& page);

}  // namespace velkaris::shell
