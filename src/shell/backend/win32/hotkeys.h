// System-wide hotkeys: RegisterHotKey on a message window of their own, on the loop thread.
// Windows reports presses only; the release is noticed by watching the key until it goes up.
#pragma once

#include <windows.h>

#include <map>
#include <optional>

#include "shell/backend/backend.h"

namespace velkaris::shell::win32 {

class Hotkeys final : public BackendHotkeys {
 public:
  explicit Hotkeys(EventSink& sink);
  ~Hotkeys() override;
  Hotkeys(const Hotkeys&) = delete;
  Hotkeys& operator=(const Hotkeys&) = delete;

  Result<void> add(const Shortcut& shortcut) override;
  Result<void> remove(const Shortcut& shortcut) override;

  // While a dialog is open, Esc is the dialog's: the Esc hotkeys go back to the system for
  // the guard's lifetime, until the last open dialog's guard ends. Usable from any thread
  // (the work is done on the hotkey window's). Esc that another program takes meanwhile
  // stays lost to us.
  class EscapeForDialog {
   public:
    explicit EscapeForDialog(Hotkeys& hotkeys);
    ~EscapeForDialog();
    EscapeForDialog(const EscapeForDialog&) = delete;
    EscapeForDialog& operator=(const EscapeForDialog&) = delete;

   private:
    Hotkeys& hotkeys_;
  };

  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void handle(UINT message, WPARAM wparam);
  bool register_key(int id, const Shortcut& shortcut);
  void suspend_escape_here();
  void resume_escape_here();

  HWND owner_ = nullptr;
  EventSink& sink_;
  std::map<int, Shortcut> registered_;  // only the ones the system gave us
  int next_id_ = 1;
  // The hotkey whose key is still down, watched for its release.
  std::optional<int> held_;
  int escape_suspended_ = 0;
  std::map<int, Shortcut> suspended_;  // Esc hotkeys handed back while a dialog is open
};

}  // namespace velkaris::shell::win32
