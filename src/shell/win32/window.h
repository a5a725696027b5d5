// The game window: a top-level Win32 window that holds one page (the web view).
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/backend.h"
#include "shell/win32/loop.h"
#include "shell/win32/page.h"

namespace velkaris::shell::win32 {

class GameWindow {
 public:
  // Creates the window hidden, at the system's default place and its configured size.
  static Result<std::unique_ptr<GameWindow>> create(const WindowSetup& setup, EventSink& sink,
                                                    MessageLoop& loop);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Fills the client area; the page begins loading.
  Result<void> attach_page(const PageFactory& factory, const WindowSetup& setup);
  Page* page() const { return page_.get(); }
  HWND hwnd() const { return hwnd_; }

  Result<void> show();
  Result<void> hide();
  Result<void> set_position(PhysicalPosition position);
  Result<Monitor> current_monitor() const;
  Result<PhysicalSize> outer_size() const;
  bool is_maximizable() const { return maximizable_; }
  Result<void> set_maximizable(bool maximizable);
  Result<void> maximize();
  Result<void> unmaximize();
  Result<void> set_resizable(bool resizable);
  bool is_fullscreen() const { return fullscreen_.has_value(); }
  Result<void> set_fullscreen(bool fullscreen);
  Result<std::string> title() const;
  Result<void> set_title(std::string_view title);
  bool is_visible() const;
  Result<void> set_foreground();
  WindowInfo info() const;

 private:
  GameWindow(std::string label, EventSink& sink, MessageLoop& loop);
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  DWORD frame_style() const;
  void apply_frame_style();
  void report(WindowEvent::Kind kind);

  std::string label_;
  EventSink& sink_;
  MessageLoop& loop_;
  HWND hwnd_ = nullptr;
  HICON icon_ = nullptr;
  std::unique_ptr<Page> page_;
  bool resizable_ = true;
  bool maximizable_ = true;
  bool minimizable_ = true;
  bool closable_ = true;
  // A maximise asked for while hidden; carried out by the next show so it does not show.
  bool maximize_on_show_ = false;
  // While full screen: the style and placement to go back to.
  struct Saved {
    LONG_PTR style;
    WINDOWPLACEMENT placement;
  };
  std::optional<Saved> fullscreen_;
};

}  // namespace velkaris::shell::win32
