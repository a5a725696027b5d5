/*
 * Runs the application's tray icon with its menus and balloons, and the icons of pages, all
 * through one hidden window. Menu items are made first, then menus from their handles, then the
 * icon that names a menu; balloons need that icon. The shell sends mouse, keyboard and balloon
 * events to the window as one private message, which handle() routes by icon id, and what comes of
 * them goes to the event sink. The icons' records are kept here, so a restarted taskbar can be
 * given them again.
 */
#include "shell/backend/win32/tray.h"

#include <shellapi.h>
#include <windowsx.h>

#include <utility>

#include "shell/backend/win32/icon.h"
#include "shell/backend/win32/page_menu.h"
#include "shell/support/windows_text.h"

namespace velkaris::shell::win32 {
namespace {

constexpr wchar_t kClassName[] = L"VelkarisTray";
constexpr UINT kIconMessage = WM_APP + 10;
constexpr UINT kIconId = 1;
constexpr UINT_PTR kHoverTimer = 0x7e2;
constexpr UINT kHoverPollMs = 100;
// Menu command ids are 16-bit; handles double as ids.
constexpr std::uint64_t kLastHandle = 0x7fff;

// The shell knows an icon by its window and id together, so calls about the same icon have to
// carry the same pair. The rest starts zeroed, and uFlags names the fields a caller has filled in.
NOTIFYICONDATAW icon_data(HWND hwnd, UINT id = kIconId) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd;
  data.uID = id;
  return data;
}

}  // namespace

Tray::Tray(EventSink& sink) : sink_(sink) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Tray::window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  // Top-level (never shown): message-only windows do not receive broadcasts.
  hwnd_ = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                          wc.hInstance, nullptr);
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  // An elevated process would otherwise not hear Explorer's broadcast.
  if (hwnd_ != nullptr && taskbar_created_ != 0) {
    ChangeWindowMessageFilterEx(hwnd_, taskbar_created_, MSGFLT_ALLOW, nullptr);
  }
}

Tray::~Tray() {
  while (!page_icons_.empty()) remove_page_icon(page_icons_.begin()->first);
  // The icon leaves the notification area before its picture and window are destroyed. The menus
  // are destroyed through menus_, which owns them; icon_->menu only borrows one.
  if (icon_) {
    NOTIFYICONDATAW data = icon_data(hwnd_);
    Shell_NotifyIconW(NIM_DELETE, &data);
    if (icon_->picture != nullptr) DestroyIcon(icon_->picture);
  }
  for (const auto& [handle, menu] : menus_) DestroyMenu(menu);
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

// No Win32 object is made yet: the spec waits in items_ until create_menu() reads it. Handles
// start at 1, which leaves 0 free to mean that nothing was chosen in pop_up_menu().
Result<std::uint64_t> Tray::create_menu_item(const MenuItemSpec& spec) {
  if (next_handle_ > kLastHandle) return make_error("too many menu items");
  if (spec.label.empty()) return make_error("a menu item needs a label");
  const std::uint64_t handle = next_handle_++;
  items_.emplace(handle, Item{spec});
  return handle;
}

// Items keep the order of the list, and one item may stand in several menus under the same command
// id. An unknown handle or a failed append destroys the half-built menu and uses up no handle.
Result<std::uint64_t> Tray::create_menu(const std::vector<std::uint64_t>& items) {
  if (next_handle_ > kLastHandle) return make_error("too many menus");
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return make_error("cannot create a menu");
  for (std::uint64_t handle : items) {
    auto found = items_.find(handle);
    if (found == items_.end()) {
      DestroyMenu(menu);
      return make_error("unknown menu item");
    }
    const MenuItemSpec& spec = found->second.spec;
    UINT flags = MF_STRING;
    if (!spec.enabled) flags |= MF_GRAYED;
    if (spec.check && spec.checked) flags |= MF_CHECKED;
    std::wstring label = widen(spec.label);
    if (spec.accelerator) label += L"\t" + widen(*spec.accelerator);
    if (!AppendMenuW(menu, flags, static_cast<UINT_PTR>(handle), label.c_str())) {
      DestroyMenu(menu);
      return make_error("cannot add an item to a menu");
    }
  }
  const std::uint64_t handle = next_handle_++;
  menus_.emplace(handle, menu);
  return handle;
}

Result<void> Tray::create_icon(const TraySpec& spec) {
  if (hwnd_ == nullptr) return make_error("the tray window could not be created");
  if (icon_) return make_error("the application has a tray icon already");
  Icon icon;
  icon.spec = spec;
  if (spec.icon) icon.picture = make_icon(*spec.icon);
  if (spec.menu) {
    auto found = menus_.find(*spec.menu);
    if (found == menus_.end()) return make_error("unknown menu");
    icon.menu = found->second;
  }
  // Stored before add_icon(), which reads it from icon_. After a refusal it stays, so a second
  // call is told that there is an icon already.
  icon_ = std::move(icon);
  if (!add_icon()) return make_error("the notification area refused the icon");
  return success();
}

bool Tray::icon_shown(std::string_view id) const {
  return icon_ && icon_->spec.id == id && icon_->shown;
}

Result<std::uint32_t> Tray::show_balloon(const std::string& title, const std::string& text) {
  if (!icon_) return make_error("notifications are shown from the tray icon, and there is none");
  NOTIFYICONDATAW data = icon_data(hwnd_);
  data.uFlags = NIF_INFO;
  // The balloon needs a text; a notification with a title only shows that as its text.
  const std::wstring heading = text.empty() ? std::wstring() : widen(title);
  const std::wstring body = widen(text.empty() ? title : text);
  // The structure starts zeroed and one element less than the array is copied, so the text stays
  // terminated: a title of 80 characters for the 64-element field becomes 63.
  heading.substr(0, std::size(data.szInfoTitle) - 1)
      .copy(data.szInfoTitle, std::size(data.szInfoTitle) - 1);
  body.substr(0, std::size(data.szInfo) - 1).copy(data.szInfo, std::size(data.szInfo) - 1);
  // An empty text would take a balloon down instead of showing one, so a notification with neither
  // title nor text gets a space.
  if (body.empty()) data.szInfo[0] = L' ';
  data.dwInfoFlags = icon_->picture != nullptr ? NIIF_USER | NIIF_LARGE_ICON : NIIF_INFO;
  data.hBalloonIcon = icon_->picture;
  if (!Shell_NotifyIconW(NIM_MODIFY, &data)) {
    return make_error("the notification area refused the notification");
  }
  // The shell tells nothing of the balloon this one replaces.
  if (open_balloon_ != 0) end_balloon(NotificationEvent::CloseReason::kUndefined);
  open_balloon_ = ++last_balloon_;
  return last_balloon_;
}

void Tray::end_balloon(NotificationEvent::CloseReason reason) {
  if (open_balloon_ == 0) return;
  NotificationEvent event;
  event.kind = NotificationEvent::Kind::kClosed;
  event.id = open_balloon_;
  event.reason = reason;
  // Cleared before the sink is told, so a balloon is reported closed once, even if that call leads
  // back here or the shell sends another closing event.
  open_balloon_ = 0;
  sink_.notification_event(event);
}

Result<void> Tray::hide_balloon(std::uint32_t id) {
  // Ids rise with each balloon, so after balloons 1 and 2 a request to hide 1 stops here and
  // leaves 2 up.
  if (!icon_ || id != last_balloon_) return success();
  // Cleared first, so that a NIN_BALLOONHIDE that follows finds no open balloon and reports
  // nothing.
  open_balloon_ = 0;
  NOTIFYICONDATAW data = icon_data(hwnd_);
  data.uFlags = NIF_INFO;  // an empty text takes the balloon down
  Shell_NotifyIconW(NIM_MODIFY, &data);
  return success();
}

bool Tray::add_icon() {
  NOTIFYICONDATAW data = icon_data(hwnd_);
  // Under version 4 the shell shows the standard tooltip only with NIF_SHOWTIP.
  data.uFlags = NIF_MESSAGE | NIF_SHOWTIP;
  data.uCallbackMessage = kIconMessage;
  if (icon_->picture != nullptr) {
    data.uFlags |= NIF_ICON;
    data.hIcon = icon_->picture;
  }
  if (icon_->spec.tooltip) {
    data.uFlags |= NIF_TIP;
    const std::wstring tip = widen(*icon_->spec.tooltip).substr(0, std::size(data.szTip) - 1);
    tip.copy(data.szTip, tip.size());
  }
  icon_->shown = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  if (!icon_->shown) return false;
  // The version belongs to the added icon, so it has to be set after each NIM_ADD. Without it the
  // messages would arrive in the older layout, which handle() does not read.
  data.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &data);
  return true;
}

LRESULT CALLBACK Tray::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<Tray*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr) return self->handle(message, wparam, lparam);
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT Tray::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kIconMessage) {
    // Version 4: the event in the low word of lparam, the icon's id in the high word, the mouse
    // position in wparam.
    const POINT at{GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)};
    const UINT id = HIWORD(lparam);
    if (id == kIconId && icon_) on_icon_message(LOWORD(lparam), at);
    for (const auto& [tray, page_icon] : page_icons_) {
      if (page_icon.id == id) {
        on_page_icon_message(tray, LOWORD(lparam), at);
        // Stops at once: the handler may have run a menu loop in which page icons were removed,
        // and going on would use a stale iterator.
        break;
      }
    }
    return 0;
  }
  if (message == WM_TIMER && wparam == kHoverTimer) {
    check_hover();
    return 0;
  }
  // A failed registration leaves 0, which is also WM_NULL, hence the second test.
  if (message == taskbar_created_ && taskbar_created_ != 0) {
    if (icon_) add_icon();
    for (auto& [tray, page_icon] : page_icons_) {
      // The new taskbar has none of the icons. Clearing the flag and passing false sends a visible
      // icon through NIM_ADD again; a hidden one stays out.
      page_icon.added = false;
      show_page_icon(page_icon, false);
    }
    return 0;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

void Tray::on_icon_message(UINT event, POINT at) {
  switch (event) {
    case WM_LBUTTONDOWN:
      icon_->selection_follows_left_click = false;
      click(MouseButton::kLeft, MouseButtonState::kDown, at);
      if (icon_->spec.menu_on_left_click) pop_up_menu(at);
      break;
    case WM_LBUTTONUP:
      icon_->selection_follows_left_click = true;
      click(MouseButton::kLeft, MouseButtonState::kUp, at);
      break;
    case WM_RBUTTONDOWN:
      click(MouseButton::kRight, MouseButtonState::kDown, at);
      pop_up_menu(at);
      icon_->menu_follows_right_click = true;
      break;
    // The keyboard, on the icon the player moved to (Win+B, then the arrows), as version 4
    // reports it: the menu key or Shift+F10 asks for the menu, Enter or Space selects the icon.
    // The notification area sends the same words after mouse clicks too (the menu after a right
    // click, which showed it at the press; a selection after a left click, which has been
    // reported as the click): those are passed over.
    case WM_CONTEXTMENU:
      // Reading and clearing in one step passes over a single message: after a right click the
      // first WM_CONTEXTMENU is dropped, and a later Shift+F10 opens the menu.
      if (std::exchange(icon_->menu_follows_right_click, false)) break;
      pop_up_menu(at);
      break;
    case NIN_SELECT:
      if (std::exchange(icon_->selection_follows_left_click, false)) break;
      [[fallthrough]];
    case NIN_KEYSELECT:
      // What a left click does.
      click(MouseButton::kLeft, MouseButtonState::kDown, at);
      click(MouseButton::kLeft, MouseButtonState::kUp, at);
      break;
    case WM_RBUTTONUP:
      click(MouseButton::kRight, MouseButtonState::kUp, at);
      break;
    case WM_MBUTTONDOWN:
      click(MouseButton::kMiddle, MouseButtonState::kDown, at);
      break;
    case WM_MBUTTONUP:
      click(MouseButton::kMiddle, MouseButtonState::kUp, at);
      break;
    case NIN_BALLOONUSERCLICK:
      if (open_balloon_ != 0) {
        NotificationEvent clicked;
        clicked.kind = NotificationEvent::Kind::kActionInvoked;
        clicked.id = open_balloon_;
        clicked.action = "default";
        // The action goes out before the close, under the same id. If the sink hides the balloon
        // in between, end_balloon() finds nothing open and stays silent.
        sink_.notification_event(clicked);
        end_balloon(NotificationEvent::CloseReason::kDismissed);
      }
      break;
    case NIN_BALLOONTIMEOUT:
      // Both the time running out and the player's close button: the shell tells them apart
      // for no one.
      end_balloon(NotificationEvent::CloseReason::kExpired);
      break;
    case NIN_BALLOONHIDE:
      // Taken down for another reason, such as the icon going away.
      end_balloon(NotificationEvent::CloseReason::kUndefined);
      break;
    case WM_MOUSEMOVE: {
      TrayIconEvent move;
      if (!icon_->hovering) {
        // The shell reports no enter or leave for notification icons: the first move is the
        // enter, and the leave is noticed by watching the cursor.
        icon_->hovering = true;
        // The timer keeps calling check_hover() until the cursor is seen outside the icon; until
        // then the hovering flag keeps further moves from sending another enter.
        SetTimer(hwnd_, kHoverTimer, kHoverPollMs, nullptr);
        TrayIconEvent enter;
        enter.kind = TrayIconEvent::Kind::kEnter;
        send(enter, at);
      }
      move.kind = TrayIconEvent::Kind::kMove;
      send(move, at);
      break;
    }
    default:
      break;
  }
}

void Tray::click(MouseButton button, MouseButtonState state, POINT at) {
  TrayIconEvent event;
  event.kind = TrayIconEvent::Kind::kClick;
  event.button = button;
  event.button_state = state;
  send(event, at);
}

// Fills in what the icon's events share, so callers set just the kind and the button. icon_ must
// be set. The rectangle is asked for afresh, as the shell can move the icon.
void Tray::send(TrayIconEvent event, POINT at) {
  event.id = icon_->spec.id;
  event.position = PhysicalPosition{at.x, at.y};
  event.icon_rect = icon_rect();
  sink_.tray_icon_event(event);
}

Rect Tray::icon_rect() const { return icon_rect(kIconId); }

// An empty rectangle stands for a failed query; check_hover() and page_icon_rect() recognise it by
// its zero width.
Rect Tray::icon_rect(UINT icon) const {
  NOTIFYICONIDENTIFIER id{};
  id.cbSize = sizeof id;
  id.hWnd = hwnd_;
  id.uID = icon;
  RECT rect{};
  if (FAILED(Shell_NotifyIconGetRect(&id, &rect))) return {};
  return Rect{PhysicalPosition{rect.left, rect.top},
              PhysicalSize{static_cast<std::uint32_t>(rect.right - rect.left),
                           static_cast<std::uint32_t>(rect.bottom - rect.top)}};
}

// The left and top edges count as inside, the right and bottom do not: an icon 24 wide at x 1800
// covers 1800 to 1823. The casts keep the sums signed for screens left of or above the primary
// one, where coordinates are negative. An icon without a rectangle counts as left.
void Tray::check_hover() {
  POINT cursor{};
  GetCursorPos(&cursor);
  const Rect rect = icon_rect();
  const bool inside = rect.size.width != 0 && cursor.x >= rect.position.x &&
                      cursor.y >= rect.position.y &&
                      cursor.x < rect.position.x + static_cast<LONG>(rect.size.width) &&
                      cursor.y < rect.position.y + static_cast<LONG>(rect.size.height);
  if (inside || !icon_) return;
  KillTimer(hwnd_, kHoverTimer);
  icon_->hovering = false;
  TrayIconEvent leave;
  leave.kind = TrayIconEvent::Kind::kLeave;
  send(leave, cursor);
}

void Tray::pop_up_menu(POINT at) {
  if (icon_->menu == nullptr) return;
  const std::uint64_t chosen = track_popup_menu(icon_->menu, hwnd_, at);
  auto item = items_.find(chosen);
  if (chosen == 0 || item == items_.end()) return;
  MenuItemSpec& spec = item->second.spec;
  if (spec.check) {
    spec.checked = !spec.checked;
    // One item may be in several menus, so each gets the new mark; a menu without that id is left
    // as it is. The stored spec has changed too, so menus made later start with the current state.
    for (const auto& [handle, each] : menus_) {
      CheckMenuItem(each, static_cast<UINT>(chosen),
                    MF_BYCOMMAND | (spec.checked ? MF_CHECKED : MF_UNCHECKED));
    }
  }
  sink_.menu_event(MenuEvent{spec.id});
}

}  // namespace velkaris::shell::win32

namespace velkaris::shell::win32 {

Result<void> Tray::add_page_icon(std::uint64_t tray, const PageTraySpec& spec) {
  if (hwnd_ == nullptr) return make_error("the tray window could not be created");
  if (page_icons_.contains(tray)) return make_error("the tray icon exists already");
  PageIcon icon;
  icon.spec = spec;
  // Page icons count from 100, clear of the application's icon id 1, and a removed icon's id is
  // not handed to the next one.
  icon.id = next_page_icon_id_++;
  if (spec.icon) icon.picture = make_icon(*spec.icon);
  // Unlike the application's icon, a refused page icon is not kept: it enters the map only after
  // this succeeds. One that starts hidden is kept without asking the shell, and a later update can
  // add it.
  if (spec.visible && !show_page_icon(icon, false)) {
    if (icon.picture != nullptr) DestroyIcon(icon.picture);
    return make_error("the notification area refused the icon");
  }
  page_icons_.emplace(tray, std::move(icon));
  return success();
}

Result<void> Tray::update_page_icon(std::uint64_t tray, const PageTraySpec& spec) {
  auto found = page_icons_.find(tray);
  if (found == page_icons_.end()) return make_error("unknown tray icon");
  PageIcon& icon = found->second;
  HICON old_picture = icon.picture;
  icon.spec = spec;
  icon.picture = spec.icon ? make_icon(*spec.icon) : nullptr;
  // An icon the shell has is modified, one hidden or refused so far is added. The old picture is
  // destroyed only after this call, while the shell may still be showing it.
  const bool shown = show_page_icon(icon, icon.added);
  if (old_picture != nullptr) DestroyIcon(old_picture);
  if (!shown) return make_error("the notification area refused the change");
  return success();
}

// Does nothing for an unknown icon. The key is passed by value, so the destructor can hand in the
// key of the very entry erased here.
void Tray::remove_page_icon(std::uint64_t tray) {
  auto found = page_icons_.find(tray);
  if (found == page_icons_.end()) return;
  if (found->second.added) {
    NOTIFYICONDATAW data = icon_data(hwnd_, found->second.id);
    Shell_NotifyIconW(NIM_DELETE, &data);
  }
  if (found->second.picture != nullptr) DestroyIcon(found->second.picture);
  page_icons_.erase(found);
}

Result<Rect> Tray::page_icon_rect(std::uint64_t tray) {
  auto found = page_icons_.find(tray);
  if (found == page_icons_.end()) return make_error("unknown tray icon");
  if (!found->second.added) return make_error("the tray icon is not on the screen");
  const Rect rect = icon_rect(found->second.id);
  // Icons in the overflow area that is closed have no place on the screen.
  if (rect.size.width == 0) return make_error("the notification area does not show the icon");
  return rect;
}

bool Tray::show_page_icon(PageIcon& icon, bool modify) {
  NOTIFYICONDATAW data = icon_data(hwnd_, icon.id);
  if (!icon.spec.visible) {
    if (icon.added) Shell_NotifyIconW(NIM_DELETE, &data);
    icon.added = false;
    return true;
  }
  // Tip and picture are sent even when empty, so that a change also replaces what the new spec no
  // longer has.
  data.uFlags = NIF_MESSAGE | NIF_SHOWTIP | NIF_TIP | NIF_ICON;
  data.uCallbackMessage = kIconMessage;
  data.hIcon = icon.picture;
  const std::wstring tip = widen(icon.spec.tooltip.value_or(icon.spec.title.value_or("")))
                               .substr(0, std::size(data.szTip) - 1);
  tip.copy(data.szTip, tip.size());
  if (modify) return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
  icon.added = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  if (!icon.added) return false;
  data.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &data);
  return true;
}

void Tray::on_page_icon_message(std::uint64_t tray, UINT event, POINT at) {
  TrayIconEvent report;
  report.kind = TrayIconEvent::Kind::kClick;
  report.position = PhysicalPosition{at.x, at.y};
  report.icon_rect = icon_rect(page_icons_.at(tray).id);
  switch (event) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      report.button_state = MouseButtonState::kDown;
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      report.button_state = MouseButtonState::kUp;
      break;
    default:
      // Moves, selections, WM_CONTEXTMENU and balloon events end here, so a page's icon reports
      // button presses and releases only.
      return;
  }
  report.button = event == WM_LBUTTONDOWN || event == WM_LBUTTONUP   ? MouseButton::kLeft
                  : event == WM_RBUTTONDOWN || event == WM_RBUTTONUP ? MouseButton::kRight
                                                                     : MouseButton::kMiddle;
  sink_.page_tray_event(tray, report);
  const PageTraySpec& spec = page_icons_.at(tray).spec;
  // Menus open on the press, after the click has been reported; a release opens none.
  const bool opens_menu =
      event == WM_RBUTTONDOWN || (event == WM_LBUTTONDOWN && spec.menu_on_left_click);
  if (!opens_menu || !spec.menu) return;
  // The menu's loop may run long; the icon may be changed or removed meanwhile, so the menu
  // shown is a copy.
  const PageMenu menu = *spec.menu;
  if (auto choice = track_page_menu(menu, hwnd_, at)) sink_.page_menu_event(*choice);
}

}  // namespace velkaris::shell::win32
