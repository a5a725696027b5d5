/*
 * Turns system hotkeys into pressed and released events for the sink. Each shortcut is registered
 * under an id on a message-only window, and its WM_HOTKEY reaches handle through window_proc. A
 * press starts a timer that polls the key until it is up, with one hotkey at a time counted as
 * held. Dialog guards send messages to the same window, so Esc hotkeys move between registered_
 * and suspended_ on the window's thread.
 */
#include "shell/backend/win32/hotkeys.h"

#include "shell/backend/win32/keymap.h"

namespace velkaris::shell::win32 {
namespace {

constexpr UINT_PTR kReleaseTimer = 0x7e1;
constexpr UINT kReleasePollMs = 20;
constexpr wchar_t kClassName[] = L"VelkarisHotkeys";
// Messages from WM_APP up are private to the application, so these two cannot clash with the
// system's own.
constexpr UINT kSuspendEscape = WM_APP + 1;
constexpr UINT kResumeEscape = WM_APP + 2;

}  // namespace

Hotkeys::Hotkeys(EventSink& sink) : sink_(sink) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Hotkeys::window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClassName;
  // The class stays registered after the window is destroyed. A later Hotkeys object fails to
  // register it again, yet its window is still created from the existing class.
  RegisterClassExW(&wc);
  owner_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                           nullptr);
  // Messages sent during creation arrive before this pointer is set; window_proc then finds null
  // and uses the default handling.
  if (owner_ != nullptr) SetWindowLongPtrW(owner_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Hotkeys::~Hotkeys() {
  // Suspended hotkeys need no call here, as the system already has them back. DestroyWindow works
  // only on the thread that created the window.
  for (const auto& [id, shortcut] : registered_) UnregisterHotKey(owner_, id);
  if (owner_ != nullptr) DestroyWindow(owner_);
}

LRESULT CALLBACK Hotkeys::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<Hotkeys*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr && (message == WM_HOTKEY || message == WM_TIMER)) {
    self->handle(message, wparam);
    return 0;
  }
  if (self != nullptr && message == kSuspendEscape) {
    self->suspend_escape_here();
    return 0;
  }
  if (self != nullptr && message == kResumeEscape) {
    self->resume_escape_here();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

Result<void> Hotkeys::add(const Shortcut& shortcut) {
  if (owner_ == nullptr) return make_error("the hotkey window could not be created");
  if (virtual_key(shortcut.key) == 0) {
    return make_error("the key of " + to_string(shortcut) + " has no Windows key");
  }
  // An id is used up even when registration fails, so no two shortcuts ever share one.
  const int id = next_id_++;
  if (!register_key(id, shortcut)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HOTKEY_ALREADY_REGISTERED) {
      return make_error("hotkey " + to_string(shortcut) +
                        " is already registered by another program");
    }
    return make_error("cannot register hotkey " + to_string(shortcut) + " (error " +
                      std::to_string(error) + ")");
  }
  registered_.emplace(id, shortcut);
  return success();
}

Result<void> Hotkeys::remove(const Shortcut& shortcut) {
  for (auto it = registered_.begin(); it != registered_.end(); ++it) {
    if (it->second != shortcut) continue;
    UnregisterHotKey(owner_, it->first);
    // No released event is sent for a hotkey removed while down. The timer finds nothing held at
    // its next tick and stops itself.
    if (held_ == it->first) held_.reset();
    registered_.erase(it);
    return success();
  }
  for (auto it = suspended_.begin(); it != suspended_.end(); ++it) {
    if (it->second != shortcut) continue;
    suspended_.erase(it);  // handed back to the system already
    return success();
  }
  return make_error("hotkey " + to_string(shortcut) + " is not registered");
}

void Hotkeys::handle(UINT message, WPARAM wparam) {
  if (message == WM_HOTKEY) {
    auto found = registered_.find(static_cast<int>(wparam));
    if (found == registered_.end()) return;
    // A new press while another is held: that one counts as released first.
    if (held_ && *held_ != found->first) {
      auto previous = registered_.find(*held_);
      if (previous != registered_.end()) {
        sink_.shortcut_event(previous->second, ShortcutState::kReleased);
      }
    }
    held_ = found->first;
    // Setting a timer with the same id replaces the running one, so there is never more than one
    // poll.
    SetTimer(owner_, kReleaseTimer, kReleasePollMs, nullptr);
    sink_.shortcut_event(found->second, ShortcutState::kPressed);
    return;
  }
  if (message == WM_TIMER && wparam == kReleaseTimer) {
    auto found = held_ ? registered_.find(*held_) : registered_.end();
    if (found == registered_.end()) {
      KillTimer(owner_, kReleaseTimer);
      held_.reset();
      return;
    }
    // The high bit means the key is down right now; the timer keeps running until it clears. Only
    // the main key is watched, not the modifiers.
    if ((GetAsyncKeyState(static_cast<int>(virtual_key(found->second.key))) & 0x8000) != 0) {
      return;
    }
    KillTimer(owner_, kReleaseTimer);
    held_.reset();
    sink_.shortcut_event(found->second, ShortcutState::kReleased);
  }
}

Hotkeys::EscapeForDialog::EscapeForDialog(Hotkeys& hotkeys) : hotkeys_(hotkeys) {
  // Sent, not posted: the caller's dialog opens only once Esc is free.
  if (hotkeys_.owner_ != nullptr) SendMessageW(hotkeys_.owner_, kSuspendEscape, 0, 0);
}

Hotkeys::EscapeForDialog::~EscapeForDialog() {
  if (hotkeys_.owner_ != nullptr) SendMessageW(hotkeys_.owner_, kResumeEscape, 0, 0);
}

// MOD_NOREPEAT stops a held key from sending WM_HOTKEY again and again, which would look like
// repeated presses.
bool Hotkeys::register_key(int id, const Shortcut& shortcut) {
  return RegisterHotKey(owner_, id, hotkey_modifiers(shortcut.modifiers) | MOD_NOREPEAT,
                        virtual_key(shortcut.key)) != FALSE;
}

// Guards are counted so that dialogs can overlap: the first (0 to 1) hands Esc back and a second
// (1 to 2) changes nothing. Only the key is compared, so Esc with modifiers goes too.
void Hotkeys::suspend_escape_here() {
  if (escape_suspended_++ > 0) return;
  for (auto it = registered_.begin(); it != registered_.end();) {
    if (it->second.key != Key::kEscape) {
      ++it;
      continue;
    }
    UnregisterHotKey(owner_, it->first);
    if (held_ == it->first) held_.reset();
    suspended_.insert(*it);
    it = registered_.erase(it);
  }
}

void Hotkeys::resume_escape_here() {
  if (escape_suspended_ == 0 || --escape_suspended_ > 0) return;
  for (const auto& [id, shortcut] : suspended_) {
    // The old id is reused. A hotkey the system now refuses is dropped, and a later remove reports
    // it as not registered.
    if (register_key(id, shortcut)) registered_.emplace(id, shortcut);
  }
  suspended_.clear();
}

}  // namespace velkaris::shell::win32
