// The Windows backend: Win32 windows, the notification area, RegisterHotKey, task dialogs and
// Microsoft Edge WebView2.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "shell/backend.h"
#include "shell/win32/hotkeys.h"
#include "shell/win32/loop.h"
#include "shell/win32/page.h"
#include "shell/win32/tray.h"
#include "shell/win32/window.h"

namespace velkaris::shell::win32 {

struct BackendOptions {
  // What fills the game window. The program uses the WebView2 page; only the smoke-test build
  // passes the stand-in page, because no WebView2 runtime can be had where those tests run.
  PageFactory page_factory;
};

class Win32Backend final : public Backend {
 public:
  explicit Win32Backend(BackendOptions options);
  ~Win32Backend() override;

  Result<void> init(EventSink& sink, const Context& context) override;
  int run_loop() override;
  void quit(int exit_code) override;
  std::optional<std::filesystem::path> local_data_dir() override;

  Result<void> create_window(const WindowSetup& setup) override;
  Result<void> close_window(std::string_view label) override;
  Result<void> show(std::string_view label) override;
  Result<void> hide(std::string_view label) override;
  Result<void> set_position(std::string_view label, PhysicalPosition position) override;
  Result<Monitor> current_monitor(std::string_view label) override;
  Result<PhysicalSize> outer_size(std::string_view label) override;
  Result<bool> is_maximizable(std::string_view label) override;
  Result<void> set_maximizable(std::string_view label, bool maximizable) override;
  Result<void> maximize(std::string_view label) override;
  Result<void> set_resizable(std::string_view label, bool resizable) override;
  Result<bool> is_fullscreen(std::string_view label) override;
  Result<void> set_fullscreen(std::string_view label, bool fullscreen) override;
  Result<std::string> title(std::string_view label) override;
  Result<void> set_title(std::string_view label, std::string_view title) override;
  Result<bool> is_visible(std::string_view label) override;
  Result<void> set_foreground(std::string_view label) override;

  Result<void> eval(std::string_view label, std::string_view script) override;
  Result<std::string> url(std::string_view label) override;
  Result<void> with_native(std::string_view label,
                           const std::function<void(NativeWebView&)>& function) override;

  Result<std::uint64_t> create_menu_item(const MenuItemSpec& spec) override;
  Result<std::uint64_t> create_menu(const std::vector<std::uint64_t>& items) override;
  Result<void> create_tray(const TraySpec& spec) override;

  Result<void> register_shortcut(const Shortcut& shortcut) override;
  Result<DialogOutcome> show_message_dialog(const MessageDialog& dialog) override;
  Result<void> start_program(std::string_view program, std::string_view argument) override;
  void spawn_task(std::function<void()> task) override;
  void sleep(std::chrono::milliseconds duration) override;
  void write_stderr(std::string_view text) override;

  const bridge::LocalOrigin& local_origin() const override;
  std::string bridge_transport_script() const override;
  Result<WindowInfo> window_info(std::string_view label) override;
  Result<std::vector<Monitor>> available_monitors() override;
  Result<std::optional<Monitor>> primary_monitor() override;
  Result<PhysicalPosition> cursor_position() override;
  Result<void> unmaximize(std::string_view label) override;
  Result<Rect> webview_bounds(std::string_view label) override;
  Result<void> toggle_devtools(std::string_view label) override;
  Result<void> unregister_shortcut(const Shortcut& shortcut) override;
  Result<void> open_with_default_handler(std::string_view address) override;
  Result<std::optional<std::vector<std::string>>> show_file_dialog(
      const FileDialog& dialog) override;
  Result<std::uint32_t> show_notification(const Notification& notification) override;
  Result<void> close_notification(std::uint32_t id) override;
  Result<std::filesystem::path> base_directory(BaseDirectory directory) override;

 private:
  Result<GameWindow*> find(std::string_view label);
  template <class Op>
  auto with_window(std::string_view label, Op op) -> decltype(op(std::declval<GameWindow&>()));

  BackendOptions options_;
  EventSink* sink_ = nullptr;
  MessageLoop loop_;
  std::map<std::string, std::unique_ptr<GameWindow>, std::less<>> windows_;
  std::unique_ptr<Tray> tray_;
  std::unique_ptr<Hotkeys> hotkeys_;
};

}  // namespace velkaris::shell::win32
