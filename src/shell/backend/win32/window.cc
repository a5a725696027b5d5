// The game window as the runtime operates it: a top-level Win32 window whose client area the
// page fills. Sizes and positions are physical pixels.
#include "shell/backend/win32/window.h"

#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "shell/backend/win32/compat.h"
#include "shell/backend/win32/icon.h"
#include "shell/backend/win32/monitors.h"
#include "shell/backend/win32/page_menu.h"
#include "shell/backend/win32/webview.h"
#include "shell/support/windows_text.h"

namespace velkaris::shell::win32 {
namespace {

constexpr wchar_t kClassName[] = L"VelkarisWindow";
constexpr DWORD kFrameBits =
    WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_SYSMENU | WS_CAPTION;
constexpr COLORREF kBackground = RGB(0x12, 0x12, 0x16);
constexpr double kDefaultDpi = 96.0;

void register_class() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcW;  // replaced per window once it is ours
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The program's own icon (resource 32512) until the window icon is set.
    wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(32512));
    wc.hbrBackground = CreateSolidBrush(kBackground);
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
}

PhysicalSize size_of(const RECT& rect) {
  return PhysicalSize{static_cast<std::uint32_t>(rect.right - rect.left),
                      static_cast<std::uint32_t>(rect.bottom - rect.top)};
}

class GameWindow final : public BackendWindow {
 public:
  GameWindow(const WindowConfig& config, EventSink& sink, MessageLoop& loop)
      : label_(config.label),
        sink_(sink),
        loop_(loop),
        resizable_(config.resizable),
        maximizable_(config.maximizable),
        minimizable_(config.minimizable),
        closable_(config.closable),
        decorated_(config.decorations) {}

  ~GameWindow() override {
    if (hwnd_ != nullptr) {
      // First of all the window stops reaching this object: what destroying the page and the
      // window raises (focus and size changes, WM_DESTROY) goes to the default procedure, and
      // the application, which has let go of the window, hears nothing more of it.
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    }
    page_.reset();
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
    if (icon_ != nullptr) DestroyIcon(icon_);
  }
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // The native window, hidden, at the system's default place and its configured size.
  Result<void> create_native(const WindowSetup& setup);
  // Fills the client area; the page begins loading.
  Result<void> attach_page(const PageFactory& factory, const WindowSetup& setup);

  Result<void> show() override {
    if (IsWindowVisible(hwnd_)) return success();
    if (maximize_on_show_) {
      maximize_on_show_ = false;
      ShowWindow(hwnd_, SW_SHOWMAXIMIZED);
    } else if (IsIconic(hwnd_)) {
      // Back on the screen and in the taskbar, still minimised.
      ShowWindow(hwnd_, SW_SHOWMINNOACTIVE);
    } else {
      ShowWindow(hwnd_, SW_SHOW);
    }
    return success();
  }

  Result<void> hide() override {
    ShowWindow(hwnd_, SW_HIDE);
    return success();
  }

  Result<void> set_position(PhysicalPosition outer_top_left) override {
    if (!SetWindowPos(hwnd_, nullptr, outer_top_left.x, outer_top_left.y, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
      return make_error("cannot move the window");
    }
    return success();
  }

  Result<Monitor> current_monitor() override {
    std::optional<Monitor> monitor =
        describe_monitor(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST));
    if (!monitor) return make_error("the window is on no monitor");
    return std::move(*monitor);
  }

  Result<PhysicalSize> outer_size() override {
    RECT rect{};
    if (!GetWindowRect(hwnd_, &rect)) return make_error("cannot read the window's size");
    return size_of(rect);
  }

  Result<void> apply(WindowFlag flag, bool value) override {
    switch (flag) {
      case WindowFlag::kMaximizable:
        maximizable_ = value;
        break;
      case WindowFlag::kMinimizable:
        minimizable_ = value;
        break;
      case WindowFlag::kResizable:
        resizable_ = value;
        break;
      case WindowFlag::kClosable:
        closable_ = value;
        EnableMenuItem(GetSystemMenu(hwnd_, FALSE), SC_CLOSE, value ? MF_ENABLED : MF_GRAYED);
        break;
      case WindowFlag::kDecorated:
        decorated_ = value;
        break;
    }
    apply_frame_style();
    return success();
  }

  Result<void> minimize() override {
    ShowWindow(hwnd_, SW_MINIMIZE);
    return success();
  }

  Result<void> unminimize() override {
    if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
    return success();
  }

  Result<void> maximize() override {
    if (fullscreen_) {
      fullscreen_->placement.showCmd = SW_SHOWMAXIMIZED;
    } else if (!IsWindowVisible(hwnd_)) {
      maximize_on_show_ = true;
    } else {
      ShowWindow(hwnd_, SW_MAXIMIZE);
    }
    return success();
  }

  Result<void> unmaximize() override {
    maximize_on_show_ = false;
    if (fullscreen_) {
      fullscreen_->placement.showCmd = SW_SHOWNORMAL;
    } else if (IsZoomed(hwnd_)) {
      ShowWindow(hwnd_, IsWindowVisible(hwnd_) ? SW_RESTORE : SW_HIDE);
    }
    return success();
  }

  Result<bool> is_fullscreen() override { return fullscreen_.has_value(); }

  Result<void> set_fullscreen(bool fullscreen) override {
    fullscreen_for_element_ = false;
    if (fullscreen == fullscreen_.has_value()) return success();
    if (fullscreen) return enter_fullscreen();
    if (page_ != nullptr) page_->window_left_fullscreen();
    return leave_fullscreen();
  }

  Result<std::string> title() override {
    const int length = GetWindowTextLengthW(hwnd_);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(hwnd_, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied));
    return narrow(text);
  }

  Result<void> set_title(std::string_view title) override {
    if (!SetWindowTextW(hwnd_, widen(title).c_str())) return make_error("cannot set the title");
    return success();
  }

  Result<bool> is_visible() override { return IsWindowVisible(hwnd_) != FALSE; }

  Result<void> set_foreground() override {
    if (!IsWindowVisible(hwnd_) || IsIconic(hwnd_) || GetForegroundWindow() == hwnd_) {
      return success();
    }
    SetForegroundWindow(hwnd_);
    return success();
  }

  Result<void> eval(std::string_view script) override { return page_->eval(script); }
  Result<std::string> url() override { return page_->url(); }
  Result<void> with_native(const std::function<void(NativeWebView&)>& function) override {
    return page_->with_native(function);
  }
  Result<void> toggle_devtools() override { return page_->toggle_devtools(); }

  // TrackPopupMenuEx runs the menu's own loop: the call returns once the player has chosen or
  // dismissed it, and the choice follows the call's answer.
  Result<void> popup_menu(const PageMenu& menu, std::optional<PhysicalPosition> position) override {
    if (!IsWindowVisible(hwnd_) || IsIconic(hwnd_)) {
      return make_error("menus pop up over a shown window only");
    }
    POINT at{};
    if (position) {
      at = POINT{position->x, position->y};  // the page fills the client area
      ClientToScreen(hwnd_, &at);
    } else if (!GetCursorPos(&at)) {
      return make_error("cannot read the pointer's position");
    }
    if (auto choice = track_page_menu(menu, hwnd_, at)) sink_.page_menu_event(*choice);
    return success();
  }

  // The page fills the client area.
  Result<Rect> webview_bounds() override {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return Rect{PhysicalPosition{0, 0}, size_of(client)};
  }

  Result<WindowInfo> info() override {
    WindowInfo info;
    RECT outer{};
    GetWindowRect(hwnd_, &outer);
    RECT client{};
    GetClientRect(hwnd_, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd_, &origin);
    info.outer_position = PhysicalPosition{outer.left, outer.top};
    info.inner_position = PhysicalPosition{origin.x, origin.y};
    info.outer_size = size_of(outer);
    info.inner_size = size_of(client);
    info.scale_factor = dpi_for_window(hwnd_) / kDefaultDpi;
    info.theme = Theme::kDark;
    info.title = title().value_or({});
    info.focused = GetForegroundWindow() == hwnd_;
    info.fullscreen = fullscreen_.has_value();
    info.maximized = IsZoomed(hwnd_) != FALSE;
    info.minimized = IsIconic(hwnd_) != FALSE;
    info.visible = IsWindowVisible(hwnd_) != FALSE;
    return info;
  }

 private:
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<GameWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
    return self->handle(message, wparam, lparam);
  }
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  Result<void> enter_fullscreen();
  Result<void> leave_fullscreen();
  DWORD frame_style() const;
  void apply_frame_style();
  void report(WindowEvent::Kind kind) { sink_.window_event(label_, kind); }

  std::string label_;
  EventSink& sink_;
  MessageLoop& loop_;
  HWND hwnd_ = nullptr;
  HICON icon_ = nullptr;
  std::unique_ptr<Page> page_;
  bool resizable_;
  bool maximizable_;
  bool minimizable_;
  bool closable_;
  bool decorated_;
  // A maximise asked for while hidden; carried out by the next show so it does not show.
  bool maximize_on_show_ = false;
  // While full screen: the style and placement to go back to.
  struct Saved {
    LONG_PTR style;
    WINDOWPLACEMENT placement;
  };
  std::optional<Saved> fullscreen_;
  // Full screen because an element of the page asked for it, not the player: it ends with the
  // element's. (A window the player made full screen stays so when the element leaves.)
  bool fullscreen_for_element_ = false;

  void follow_element_fullscreen(bool fullscreen) {
    if (fullscreen && !fullscreen_ && enter_fullscreen()) {
      fullscreen_for_element_ = true;
    } else if (!fullscreen && std::exchange(fullscreen_for_element_, false) && fullscreen_) {
      (void)leave_fullscreen();
    }
  }
};

Result<void> GameWindow::create_native(const WindowSetup& setup) {
  const WindowConfig& config = *setup.config;
  register_class();
  const DWORD style = frame_style() | WS_CLIPCHILDREN;
  hwnd_ = CreateWindowExW(0, kClassName, widen(config.title).c_str(), style, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  if (hwnd_ == nullptr) {
    return make_error("cannot create the window (error " + std::to_string(GetLastError()) + ")");
  }
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GameWindow::window_proc));
  if (!closable_) EnableMenuItem(GetSystemMenu(hwnd_, FALSE), SC_CLOSE, MF_GRAYED);

  if (config.theme != Theme::kLight) use_dark_title_bar(hwnd_);
  if (setup.icon) {
    icon_ = make_icon(*setup.icon);
    if (icon_ != nullptr) {
      SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
      SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    }
  }

  // The inner size is logical: scale it for the monitor the system put the window on.
  const double scale = dpi_for_window(hwnd_) / kDefaultDpi;
  RECT outer{0, 0, static_cast<LONG>(config.width * scale + 0.5),
             static_cast<LONG>(config.height * scale + 0.5)};
  adjust_window_rect(outer, style, 0, dpi_for_window(hwnd_));
  SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return success();
}

Result<void> GameWindow::attach_page(const PageFactory& factory, const WindowSetup& setup) {
  PageContext context;
  context.parent = hwnd_;
  context.setup = &setup;
  context.label = label_;
  context.sink = &sink_;
  context.loop = &loop_;
  context.element_fullscreen = [this](bool fullscreen) { follow_element_fullscreen(fullscreen); };
  page_ = VELKARIS_TRY(factory(context));
  RECT client{};
  GetClientRect(hwnd_, &client);
  page_->resize(client);
  return success();
}

DWORD GameWindow::frame_style() const {
  DWORD style = WS_OVERLAPPED | WS_SYSMENU;
  if (decorated_) style |= WS_CAPTION;
  if (minimizable_) style |= WS_MINIMIZEBOX;
  if (maximizable_) style |= WS_MAXIMIZEBOX;
  if (resizable_) style |= WS_THICKFRAME;
  return style;
}

void GameWindow::apply_frame_style() {
  if (fullscreen_) {
    // Kept for when full screen ends.
    fullscreen_->style = (fullscreen_->style & ~static_cast<LONG_PTR>(kFrameBits)) | frame_style();
    return;
  }
  const LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
  SetWindowLongPtrW(hwnd_, GWL_STYLE, (style & ~static_cast<LONG_PTR>(kFrameBits)) | frame_style());
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Result<void> GameWindow::enter_fullscreen() {
  Saved saved{GetWindowLongPtrW(hwnd_, GWL_STYLE), WINDOWPLACEMENT{}};
  saved.placement.length = sizeof saved.placement;
  if (!GetWindowPlacement(hwnd_, &saved.placement)) {
    return make_error("cannot read the window's placement");
  }
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return make_error("the window is on no monitor");
  }
  fullscreen_ = saved;
  // Borderless and exactly the monitor's size: the system treats it as full screen and hides
  // the taskbar while it is in front.
  SetWindowLongPtrW(hwnd_, GWL_STYLE,
                    (saved.style & ~static_cast<LONG_PTR>(kFrameBits | WS_MAXIMIZE)) | WS_POPUP);
  const RECT& r = monitor.rcMonitor;
  SetWindowPos(
      hwnd_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
      SWP_FRAMECHANGED | SWP_NOOWNERZORDER | (IsWindowVisible(hwnd_) ? SWP_SHOWWINDOW : 0));
  return success();
}

Result<void> GameWindow::leave_fullscreen() {
  Saved saved = *fullscreen_;
  fullscreen_.reset();
  const bool visible = IsWindowVisible(hwnd_);
  SetWindowLongPtrW(
      hwnd_, GWL_STYLE,
      (saved.style & ~static_cast<LONG_PTR>(WS_VISIBLE | WS_POPUP)) | (visible ? WS_VISIBLE : 0));
  if (!visible && saved.placement.showCmd != SW_SHOWMINIMIZED) {
    // Restoring the placement must not show a hidden window.
    if (saved.placement.showCmd == SW_SHOWMAXIMIZED) maximize_on_show_ = true;
    saved.placement.showCmd = SW_HIDE;
  }
  SetWindowPlacement(hwnd_, &saved.placement);
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
  return success();
}

LRESULT GameWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      // The application decides, and destroys the window when the close goes ahead.
      if (closable_) report(WindowEvent::Kind::kCloseRequested);
      return 0;
    case WM_SIZE:
      // Minimised, the client area is empty: the page keeps its last real size, so that the
      // game does not lay itself out for nothing at each minimise and again at the restore.
      // The view stays visible to the engine (IsVisible) while minimised or hidden: a hidden
      // view's timers are throttled by Chromium, after some minutes to about one a minute, and
      // the game must keep its connection alive in the tray. (Measured on the stand-in runtime
      // and to be measured on a real PC: bench/hidden_timers.)
      if (page_ != nullptr && wparam != SIZE_MINIMIZED) {
        RECT client{};
        GetClientRect(hwnd_, &client);
        page_->resize(client);
      }
      if (wparam != SIZE_MINIMIZED) report(WindowEvent::Kind::kResized);
      return 0;
    case WM_MOVE:
      if (page_ != nullptr) page_->moved();
      report(WindowEvent::Kind::kMoved);
      return 0;
    case WM_SETFOCUS:
      if (page_ != nullptr) page_->focus();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE) report(WindowEvent::Kind::kFocused);
      break;
    case WM_SYSCOMMAND:
      // Double clicks on the title bar and the system menu must respect the maximize button.
      if ((wparam & 0xfff0) == SC_MAXIMIZE && !maximizable_) return 0;
      break;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      report(WindowEvent::Kind::kScaleFactorChanged);
      return 0;
    }
    case WM_QUERYENDSESSION:
      // Signing out or shutting down is never held up by the game's close question.
      return TRUE;
    case WM_ENDSESSION:
      // Ends as the tray's quit does, with 0, the engine closed first. Windows may end the
      // process at any moment once this returns, so it ends here.
      if (wparam != FALSE) {
        close_webview_engines(loop_);
        std::exit(0);
      }
      return 0;
    case WM_SETTINGCHANGE:
      if (lparam != 0 &&
          lstrcmpW(reinterpret_cast<const wchar_t*>(lparam), L"ImmersiveColorSet") == 0) {
        report(WindowEvent::Kind::kThemeChanged);
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace

Result<std::unique_ptr<BackendWindow>> create_game_window(const WindowSetup& setup, EventSink& sink,
                                                          MessageLoop& loop,
                                                          const PageFactory& factory) {
  if (setup.config == nullptr) return make_error("no window configuration");
  auto window = std::make_unique<GameWindow>(*setup.config, sink, loop);
  VELKARIS_TRY(window->create_native(setup));
  VELKARIS_TRY(window->attach_page(factory, setup));
  if (setup.config->visible) (void)window->show();
  return std::unique_ptr<BackendWindow>(std::move(window));
}

}  // namespace velkaris::shell::win32
