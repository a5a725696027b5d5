// The window's attributes that the application turns on and off, one row each. A row gives, by
// its name: Window::is_<name>() and set_<name>() (api/app.h), the page operations
// "window|is_<name>" and the setter named in the row, the flag of WindowInfo that pages read,
// the backend's apply() case and the headless backend's fault names "window.is_<name>" and
// "window.set_<name>". The runtime keeps each window's values and answers every read of them;
// backends only apply changes. What the window is rather than what was asked of it (maximised,
// minimised, visible, focused, full screen, which a page's element can take on its own) is
// the backend's to report (BackendWindow::info()).
//
// X(enumerator, name, page setter, initial value from `config`, a WindowConfig)
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "shell/common/config.h"

#define VELKARIS_WINDOW_FLAGS(X)                                      \
  X(kMaximizable, maximizable, "set_maximizable", config.maximizable) \
  X(kMinimizable, minimizable, "set_minimizable", config.minimizable) \
  X(kResizable, resizable, "set_resizable", config.resizable)         \
  X(kClosable, closable, "set_closable", config.closable)             \
  X(kDecorated, decorated, "set_decorations", config.decorations)

namespace velkaris::shell {

enum class WindowFlag {
#define VELKARIS_WINDOW_FLAG_ENUMERATOR(enumerator, ...) enumerator,
  VELKARIS_WINDOW_FLAGS(VELKARIS_WINDOW_FLAG_ENUMERATOR)
#undef VELKARIS_WINDOW_FLAG_ENUMERATOR
};

inline constexpr std::size_t kWindowFlagCount = 0
#define VELKARIS_WINDOW_FLAG_COUNT(...) +1
    VELKARIS_WINDOW_FLAGS(VELKARIS_WINDOW_FLAG_COUNT)
#undef VELKARIS_WINDOW_FLAG_COUNT
    ;

struct WindowFlagRow {
  WindowFlag flag;
  std::string_view name;         // "maximizable"
  std::string_view page_setter;  // "set_maximizable", after "window|"
};

inline constexpr std::array<WindowFlagRow, kWindowFlagCount> kWindowFlagRows = {{
#define VELKARIS_WINDOW_FLAG_ROW(enumerator, name, setter, ...) \
  {WindowFlag::enumerator, #name, setter},
    VELKARIS_WINDOW_FLAGS(VELKARIS_WINDOW_FLAG_ROW)
#undef VELKARIS_WINDOW_FLAG_ROW
}};

inline std::string_view window_flag_name(WindowFlag flag) {
  return kWindowFlagRows[static_cast<std::size_t>(flag)].name;
}

// One window's values, as the runtime keeps them.
class WindowFlags {
 public:
  explicit WindowFlags(const WindowConfig& config)
      : values_{
#define VELKARIS_WINDOW_FLAG_INITIAL(enumerator, name, setter, initial) initial,
            VELKARIS_WINDOW_FLAGS(VELKARIS_WINDOW_FLAG_INITIAL)
#undef VELKARIS_WINDOW_FLAG_INITIAL
        } {
  }
  bool get(WindowFlag flag) const { return values_[static_cast<std::size_t>(flag)]; }
  void set(WindowFlag flag, bool value) { values_[static_cast<std::size_t>(flag)] = value; }

 private:
  std::array<bool, kWindowFlagCount> values_;
};

}  // namespace velkaris::shell
