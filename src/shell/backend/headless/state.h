// The headless platform's shared state: what the Platform shows the test and what the backend
// changes. Internal to the headless backend.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/backend/headless/headless.h"

namespace velkaris::shell::headless {

enum class LoopPhase { kNotStarted, kRunning, kEnded };

struct Platform::State {
  // Guards everything below except `tasks` (see tasks_mutex). Never held while application code
  // runs: events, dialog and sleep callbacks and native functions are called without it.
  mutable std::mutex mutex;

  // Desktop set-up.
  Monitor monitor{std::nullopt, {0, 0}, {1920, 1080}, 1.0};
  PhysicalSize frame{16, 39};
  bool tray_host = true;  // something on the desktop shows tray icons
  bool running_copy = false;
  std::string home = "/home/player";
  std::optional<std::string> local_data_dir = "/home/player/.local/share";

  // Fault injection.
  std::map<std::string, std::string, std::less<>> failures;
  std::map<std::string, std::string, std::less<>> one_time_failures;
  bool native_core_view_fails = false;
  bool native_audio_missing = false;
  bool native_audio_fails = false;
  bool set_muted_fails = false;

  // Scripted player.
  std::deque<DialogAnswer> dialog_answers;
  std::function<void(const MessageDialog&)> on_dialog;
  std::function<void(std::chrono::milliseconds)> on_sleep;

  // The connection to the application.
  bool backend_handed_out = false;
  EventSink* sink = nullptr;
  std::thread::id loop_thread;
  LoopPhase loop = LoopPhase::kNotStarted;
  bool echo_stderr = false;  // the real entry point runs: standard error is the process's too
  std::deque<std::function<void(EventSink&)>> pending_events;
  // Backend::post() tasks wait while an event is being handed over, as on a real loop they
  // wait for the callback that is running; they run once the outermost event has returned.
  int handing_over = 0;
  std::deque<std::function<void()>> posted;

  // The desktop.
  std::map<std::string, WindowState, std::less<>> windows;
  std::map<std::string, Rect, std::less<>> geometry_before_fullscreen;
  std::map<std::uint64_t, MenuItemState> menu_items;
  std::map<std::uint64_t, std::vector<std::uint64_t>> menus;
  std::uint64_t next_handle = 1;
  std::optional<TrayState> tray;
  std::optional<PopupState> popup;
  std::vector<PopupState> popups;
  std::vector<PageTrayState> page_trays;
  std::vector<Shortcut> shortcuts;
  std::vector<Launch> launched;
  std::vector<DialogRecord> dialogs;
  std::vector<std::chrono::milliseconds> sleeps;
  std::optional<int> exit_code;
  std::string stderr_text;
  std::vector<std::string> calls;

  // The host bridge and the operations pages use.
  struct Frame;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<Frame>> frames;
  std::uint64_t next_call_id = 1;
  PhysicalPosition cursor{100, 100};
  std::deque<std::optional<std::vector<std::string>>> file_dialog_answers;
  std::vector<FileDialog> file_dialogs;
  std::vector<ShownNotification> notifications;
  bool hold_notifications = false;
  std::vector<std::function<void()>> held_notifications;
  std::map<std::string, Image, std::less<>> encoded_images;
  std::size_t decoded_images = 0;

  std::mutex tasks_mutex;
  std::vector<std::thread> tasks;

  // Records the call and returns the injected failure for `operation`, if any. Needs `mutex`.
  std::optional<Error> record_call(std::string_view operation, std::string_view detail);
  // The live window, or nullptr. Needs `mutex`.
  WindowState* live_window(std::string_view label);

  // Hands an event to the application as a running loop would: queued until the loop runs,
  // dropped once it has ended. Call without `mutex`.
  void deliver(std::function<void(EventSink&)> event);
  // Marks the loop as running on this thread, runs `first` (by default: tells the application
  // the loop is ready), then hands over the events that were queued before. Call without
  // `mutex`.
  void run_loop_start(std::function<void()> first = {});
  // Runs `task` once the event being handed over has returned, or now when none is.
  void post(std::function<void()> task);
  // Ends a hand-over; the outermost one runs the posted tasks. Call without `mutex`.
  void run_posted();
  void join_tasks();
};

// The backend's objects (backend.cc, window.cc).
std::unique_ptr<Backend> create_backend(std::shared_ptr<Platform::State> state);
// Adds the window's state to `state` (locked by the caller) and returns the window.
std::unique_ptr<BackendWindow> create_window(Platform::State& state,
                                             std::shared_ptr<Platform::State> shared,
                                             const WindowSetup& setup);

// A window that loads a new page has none of its old frames left.
void forget_frames(Platform::State& state, std::string_view window_label);

}  // namespace velkaris::shell::headless
