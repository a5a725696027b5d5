#include "shell/backend/win32/single_instance.h"

#include "shell/common/fatal.h"
#include "shell/support/windows_text.h"

namespace velkaris::shell::win32 {
namespace {

constexpr wchar_t kSecondStartMessage[] = L"Velkaris.SecondStart";
// A copy that has just taken the mutex needs a moment before its loop window has its name.
constexpr int kFindAttempts = 20;
constexpr DWORD kFindPauseMs = 100;
constexpr UINT kAnswerTimeoutMs = 5000;

// Kernel object names take any character but the backslash, which separates namespaces.
std::wstring instance_name(std::string_view identifier) {
  std::wstring name = L"Velkaris." + widen(identifier);
  for (wchar_t& c : name) {
    if (c == L'\\') c = L'_';
  }
  return name;
}

}  // namespace

Result<InstanceClaim> claim_single_instance(std::string_view identifier, MessageLoop& loop,
                                            EventSink& sink, std::unique_ptr<SingleInstance>& held,
                                            const std::function<void(const std::string&)>& warn) {
  const std::wstring name = instance_name(identifier);
  const UINT second_start = RegisterWindowMessageW(kSecondStartMessage);
  if (second_start == 0) return make_error("cannot register the second-start message");
  // "Local\": one copy per signed-in session, as the profile folder is per user.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str());
  if (mutex == nullptr) return make_error("cannot create the instance mutex");
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    held = std::make_unique<SingleInstance>(mutex);
    loop.set_name(name);
    // Answered at once: the later start waits for the answer, not for the window to come back.
    loop.on_message(second_start,
                    [&sink, &loop] { loop.post([&sink] { sink.second_instance(); }); });
    return InstanceClaim::kFirst;
  }
  CloseHandle(mutex);

  for (int attempt = 0; attempt < kFindAttempts; ++attempt) {
    HWND running = FindWindowExW(HWND_MESSAGE, nullptr, MessageLoop::kClassName, name.c_str());
    if (running != nullptr) {
      DWORD process = 0;
      GetWindowThreadProcessId(running, &process);
      // This start was the player's own act: the running copy may take the foreground.
      AllowSetForegroundWindow(process);
      DWORD_PTR answer = 0;
      if (SendMessageTimeoutW(running, second_start, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs,
                              &answer) != 0) {
        return InstanceClaim::kHandedOver;
      }
      break;
    }
    Sleep(kFindPauseMs);
  }
  // Two engines on one profile would spoil it: this start ends all the same.
  warn(program_message("another copy is running but did not come forward\n"));
  return InstanceClaim::kHandedOver;
}

}  // namespace velkaris::shell::win32
