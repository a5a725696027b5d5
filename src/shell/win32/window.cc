#include "shell/win32/window.h"

#include "shell/win32/compat.h"
#include "shell/win32/icon.h"
#include "shell/win32/text.h"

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

}  // namespace

GameWindow::GameWindow(std::string label, EventSink& sink, MessageLoop& loop)
    : label_(std::move(label)), sink_(sink), loop_(loop) {}

GameWindow::~GameWindow() {
  page_.reset();
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (icon_ != nullptr) DestroyIcon(icon_);
}

Result<std::unique_ptr<GameWindow>> GameWindow::create(const WindowSetup& setup, EventSink& sink,
                                                       MessageLoop& loop) {
  const WindowConfig& config = *setup.config;
  std::unique_ptr<GameWindow> window(new GameWindow(config.label, sink, loop));
  window->resizable_ = config.resizable;
  window->maximizable_ = config.maximizable;
  window->minimizable_ = config.minimizable;
  window->closable_ = config.closable;

  register_class();
  const DWORD style = window->frame_style() | WS_CLIPCHILDREN;
  window->hwnd_ = CreateWindowExW(0, kClassName, widen(config.title).c_str(), style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
  if (window->hwnd_ == nullptr) {
    return make_error("cannot create the window (error " + std::to_string(GetLastError()) + ")");
  }
  HWND hwnd = window->hwnd_;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window.get()));
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GameWindow::window_proc));
  if (!window->closable_) EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_GRAYED);

  if (config.theme != Theme::kLight) use_dark_title_bar(hwnd);
  if (setup.icon) {
    window->icon_ = make_icon(*setup.icon);
    if (window->icon_ != nullptr) {
      SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window->icon_));
      SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(window->icon_));
    }
  }

  // The inner size is logical: scale it for the monitor the system put the window on.
  const double scale = dpi_for_window(hwnd) / kDefaultDpi;
  RECT outer{0, 0, static_cast<LONG>(config.width * scale + 0.5),
             static_cast<LONG>(config.height * scale + 0.5)};
  adjust_window_rect(outer, style, 0, dpi_for_window(hwnd));
  SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return window;
}

Result<void> GameWindow::attach_page(const PageFactory& factory, const WindowSetup& setup) {
  PageContext context;
  context.parent = hwnd_;
  context.setup = &setup;
  context.label = label_;
  context.sink = &sink_;
  context.loop = &loop_;
  Result<std::unique_ptr<Page>> page = factory(context);
  if (!page) return page.error();
  page_ = std::move(*page);
  RECT client{};
  GetClientRect(hwnd_, &client);
  page_->resize(client);
  return success();
}

DWORD GameWindow::frame_style() const {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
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

Result<void> GameWindow::show() {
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

Result<void> GameWindow::hide() {
  ShowWindow(hwnd_, SW_HIDE);
  return success();
}

Result<void> GameWindow::set_position(PhysicalPosition position) {
  if (!SetWindowPos(hwnd_, nullptr, position.x, position.y, 0, 0,
                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    return make_error("cannot move the window");
  }
  return success();
}

Result<Monitor> GameWindow::current_monitor() const {
  HMONITOR handle = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST);
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (handle == nullptr || !GetMonitorInfoW(handle, &info)) {
    return make_error("the window is on no monitor");
  }
  Monitor monitor;
  monitor.name = narrow(info.szDevice);
  monitor.position = PhysicalPosition{info.rcMonitor.left, info.rcMonitor.top};
  monitor.size = size_of(info.rcMonitor);
  monitor.scale_factor = dpi_for_monitor(handle) / kDefaultDpi;
  return monitor;
}

Result<PhysicalSize> GameWindow::outer_size() const {
  RECT rect{};
  if (!GetWindowRect(hwnd_, &rect)) return make_error("cannot read the window's size");
  return size_of(rect);
}

Result<void> GameWindow::set_maximizable(bool maximizable) {
  maximizable_ = maximizable;
  apply_frame_style();
  return success();
}

Result<void> GameWindow::set_resizable(bool resizable) {
  resizable_ = resizable;
  apply_frame_style();
  return success();
}

Result<void> GameWindow::maximize() {
  if (fullscreen_) {
    fullscreen_->placement.showCmd = SW_SHOWMAXIMIZED;
  } else if (!IsWindowVisible(hwnd_)) {
    maximize_on_show_ = true;
  } else {
    ShowWindow(hwnd_, SW_MAXIMIZE);
  }
  return success();
}

Result<void> GameWindow::unmaximize() {
  maximize_on_show_ = false;
  if (fullscreen_) {
    fullscreen_->placement.showCmd = SW_SHOWNORMAL;
  } else if (IsZoomed(hwnd_)) {
    ShowWindow(hwnd_, IsWindowVisible(hwnd_) ? SW_RESTORE : SW_HIDE);
  }
  return success();
}

Result<void> GameWindow::set_fullscreen(bool fullscreen) {
  if (fullscreen == fullscreen_.has_value()) return success();
  if (fullscreen) {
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
    // Borderless and exactly the monitor's size: the system treats it as full screen and
    // hides the taskbar while it is in front.
    SetWindowLongPtrW(hwnd_, GWL_STYLE,
                      (saved.style & ~static_cast<LONG_PTR>(kFrameBits | WS_MAXIMIZE)) | WS_POPUP);
    const RECT& r = monitor.rcMonitor;
    SetWindowPos(
        hwnd_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
        SWP_FRAMECHANGED | SWP_NOOWNERZORDER | (IsWindowVisible(hwnd_) ? SWP_SHOWWINDOW : 0));
    return success();
  }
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

Result<std::string> GameWindow::title() const {
  const int length = GetWindowTextLengthW(hwnd_);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(hwnd_, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied));
  return narrow(text);
}

Result<void> GameWindow::set_title(std::string_view title) {
  if (!SetWindowTextW(hwnd_, widen(title).c_str())) return make_error("cannot set the title");
  return success();
}

bool GameWindow::is_visible() const { return IsWindowVisible(hwnd_) != FALSE; }

Result<void> GameWindow::set_foreground() {
  if (!IsWindowVisible(hwnd_) || IsIconic(hwnd_) || GetForegroundWindow() == hwnd_) {
    return success();
  }
  SetForegroundWindow(hwnd_);
  return success();
}

WindowInfo GameWindow::info() const {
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
  info.closable = closable_;
  info.decorated = !fullscreen_;
  info.focused = GetForegroundWindow() == hwnd_;
  info.fullscreen = fullscreen_.has_value();
  info.maximizable = maximizable_;
  info.maximized = IsZoomed(hwnd_) != FALSE;
  info.minimizable = minimizable_;
  info.minimized = IsIconic(hwnd_) != FALSE;
  info.resizable = resizable_;
  info.visible = is_visible();
  return info;
}

void GameWindow::report(WindowEvent::Kind kind) { sink_.window_event(label_, kind); }

LRESULT CALLBACK GameWindow::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<GameWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->handle(message, wparam, lparam);
}

LRESULT GameWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      // The application decides; close_window() destroys the window when the close goes ahead.
      if (closable_) report(WindowEvent::Kind::kCloseRequested);
      return 0;
    case WM_SIZE:
      if (page_ != nullptr) {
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

}  // namespace velkaris::shell::win32
