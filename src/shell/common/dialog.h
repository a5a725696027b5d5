// Native message dialogs.
#pragma once

#include <optional>
#include <string>

namespace velkaris::shell {

enum class DialogIcon { kInfo, kWarning, kError };

struct MessageDialog {
  std::string title;
  std::string text;
  DialogIcon icon = DialogIcon::kInfo;
  // Custom button labels. With neither set the dialog has the system's one OK button. The
  // dialog has no owner window: it is a top-level window of its own.
  std::optional<std::string> ok_label;      // the accepting button, first and default
  std::optional<std::string> cancel_label;  // the declining button
};

// What the player did with a dialog, as a backend reports it.
struct DialogOutcome {
  enum class Kind { kButton, kDismissed };
  Kind kind = Kind::kDismissed;
  std::string button_label;  // the pressed button's label (the system's own for the OK button)
};

}  // namespace velkaris::shell
