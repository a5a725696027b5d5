// The application shell as the client sees it: application, windows and their web views.
//
// Handles (App, Window, WebView, MenuItem, Menu, TrayIcon) are cheap to copy and refer to
// objects the application owns; client code looks them up when it needs them and keeps none
// between calls. Every operation runs on the event-loop thread and has taken effect when it
// returns, unless its comment says otherwise.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/api/hooks.h"
#include "shell/common/config.h"
#include "shell/common/dialog.h"
#include "shell/common/events.h"
#include "shell/common/geometry.h"
#include "shell/common/native.h"
#include "shell/common/result.h"
#include "shell/common/shortcut.h"
#include "shell/common/window_flags.h"

namespace velkaris::shell {

class Runtime;
struct Handles;
class App;
class WebView;
class TrayIcon;

class Window {
 public:
  const std::string& label() const { return label_; }
  App app() const;
  WebView webview() const;

  Result<void> show() const;
  Result<void> hide() const;  // off the screen and out of the taskbar; the page keeps running
  Result<void> set_position(PhysicalPosition outer_top_left) const;
  Result<Monitor> current_monitor() const;  // an error when the window is on no monitor
  Result<PhysicalSize> outer_size() const;  // frame included
  Result<void> maximize() const;
  Result<void> minimize() const;
  Result<void> unminimize() const;
  // What the window allows (common/window_flags.h): is_maximizable(), set_resizable(), … for
  // each attribute, and the same through flag() and set_flag().
  Result<bool> flag(WindowFlag flag) const;
  Result<void> set_flag(WindowFlag flag, bool value) const;
#define VELKARIS_WINDOW_FLAG_METHODS(enumerator, name, ...)               \
  Result<bool> is_##name() const { return flag(WindowFlag::enumerator); } \
  Result<void> set_##name(bool value) const { return set_flag(WindowFlag::enumerator, value); }
  VELKARIS_WINDOW_FLAGS(VELKARIS_WINDOW_FLAG_METHODS)
#undef VELKARIS_WINDOW_FLAG_METHODS
  Result<bool> is_fullscreen() const;
  Result<void> set_fullscreen(bool fullscreen) const;
  Result<std::string> title() const;
  Result<void> set_title(std::string_view title) const;
  Result<bool> is_visible() const;  // a minimised window that is not hidden counts as visible
  // Activates the window when it is visible, not minimised and not already in front.
  Result<void> set_foreground() const;

 private:
  friend struct Handles;
  friend class App;
  friend class WebView;
  Window(std::shared_ptr<Runtime> runtime, std::string label)
      : runtime_(std::move(runtime)), label_(std::move(label)) {}
  std::shared_ptr<Runtime> runtime_;
  std::string label_;
};

class WebView {
 public:
  const std::string& label() const { return label_; }
  App app() const;
  // The window holding this web view. Every web view has one; a web view without a window is
  // a broken shell and ends the process.
  Window window() const;

  // Hands the script to the page; does not wait for it to run.
  Result<void> eval(std::string_view script) const;
  // Reloads the page by handing it `reload_script` (as eval() does), except where the page
  // could not run it: in place of a page that could not be loaded the shell shows its own page,
  // and a page can have stopped answering; then the page's address is loaded anew.
  Result<void> reload(std::string_view reload_script) const;
  Result<std::string> url() const;
  // Runs `function` on the event-loop thread with the engine's own web view objects.
  Result<void> with_native(const std::function<void(NativeWebView&)>& function) const;

 private:
  friend struct Handles;
  friend class Window;
  WebView(std::shared_ptr<Runtime> runtime, std::string label)
      : runtime_(std::move(runtime)), label_(std::move(label)) {}
  std::shared_ptr<Runtime> runtime_;
  std::string label_;
};

class App {
 public:
  std::optional<Window> window(std::string_view label) const;
  // The tray icon created with this id (tray.h), if any.
  std::optional<TrayIcon> tray_by_id(std::string_view id) const;

  const AppConfig& config() const;
  const std::string& package_description() const;
  std::optional<Image> default_window_icon() const;

  // Adds the system-wide hotkey service to the running application with these hotkeys and one
  // handler for all of them. Every hotkey is tried, whatever happens to the others; the error
  // has one line per hotkey that could not be read or registered, in the order given.
  Result<void> add_global_shortcuts(const std::vector<std::string>& shortcuts,
                                    ShortcutHandler handler) const;

  // Shows a message dialog and waits for the player. True only when the pressed button is the
  // accepting one (`ok_label`, or the system's OK button when no label is given). May be called
  // from the event-loop thread (events then wait in the queue) or from a task. An error when
  // the dialog service is not registered or the answer could not be received.
  Result<bool> message_dialog(const MessageDialog& dialog) const;

  // Starts `program` (found on the search path) with one argument and does not wait for it.
  Result<void> start_program(std::string_view program, std::string_view argument) const;

  // Opens a web address in the player's default browser, through the desktop's own launcher
  // (xdg-open; on Windows the shell's explorer.exe from the Windows folder). Nothing waits for
  // it or watches it.
  Result<void> open_in_browser(std::string_view address) const;

  // Runs `task` on a worker thread of the task runtime; nobody waits for it.
  void spawn_task(std::function<void()> task) const;

  // Asks the event loop to end the application with `exit_code` once the current handler
  // has returned.
  void exit(int exit_code) const;

  // Pauses the calling thread. Events that arrive meanwhile are handled afterwards.
  void sleep(std::chrono::milliseconds duration) const;

  // Writes to the process's standard error stream.
  void write_stderr(std::string_view text) const;

 private:
  friend struct Handles;
  friend class Window;
  friend class WebView;
  friend class MenuItem;
  friend class CheckMenuItem;
  friend class Menu;
  friend class TrayIconBuilder;
  friend class TrayIcon;
  explicit App(std::shared_ptr<Runtime> runtime) : runtime_(std::move(runtime)) {}
  std::shared_ptr<Runtime> runtime_;
};

}  // namespace velkaris::shell
