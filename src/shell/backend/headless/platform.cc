// The test's side of the headless platform.
//
// The headless "event loop" is the test itself: once the loop runs (start(), or the loop's run()
// when Builder::run() runs the whole program here), each event method hands its event to the
// application at once, on the calling thread, which must be the thread that built the application.
// Event methods called before the loop runs queue their events; the loop hands them over, in order,
// right after it has become ready. Events after the loop has ended are dropped, as no process
// would be left to receive them.
#include <cstdio>
#include <cstdlib>

#include "shell/backend/headless/state.h"

namespace velkaris::shell::headless {
namespace {

// For mistakes in the test itself: the message goes to the process's real standard error, not to
// the text stderr_text() returns, and the process ends.
[[noreturn]] void misuse(const char* message) {
  std::fprintf(stderr, "headless platform: %s\n", message);
  std::abort();
}

Shortcut parse_or_abort(std::string_view text) {
  Result<Shortcut> shortcut = parse_shortcut(text);
  // misuse() does not return, so the dereference below is reached only with a parsed value.
  if (!shortcut) misuse(shortcut.error().message.c_str());
  return *shortcut;
}

}  // namespace

// --- State ---

std::optional<Error> Platform::State::record_call(std::string_view operation,
                                                  std::string_view detail) {
  // The caller holds the mutex. The line is logged before failures are looked up, so calls() lists
  // failed calls too; "window.show" with the detail "main" becomes "window.show main".
  std::string line(operation);
  if (!detail.empty()) {
    line += ' ';
    line += detail;
  }
  calls.push_back(std::move(line));
  // A one-time failure wins over a lasting one for the same operation and is used up by this call.
  // Its message is copied out before the entry is erased.
  if (auto once = one_time_failures.find(operation); once != one_time_failures.end()) {
    Error error{once->second};
    one_time_failures.erase(once);
    return error;
  }
  if (auto always = failures.find(operation); always != failures.end()) {
    return Error{always->second};
  }
  return std::nullopt;
}

// The caller holds the mutex. An entry whose `exists` is false counts as absent here, though
// Platform::window() still returns it.
WindowState* Platform::State::live_window(std::string_view label) {
  auto it = windows.find(label);
  return it == windows.end() || !it->second.exists ? nullptr : &it->second;
}

void Platform::State::deliver(std::function<void(EventSink&)> event) {
  EventSink* target = nullptr;
  {
    std::lock_guard lock(mutex);
    if (loop == LoopPhase::kNotStarted) {
      pending_events.push_back(std::move(event));
      return;
    }
    if (loop == LoopPhase::kEnded || sink == nullptr) return;
    target = sink;
    // Raised under the same lock that found the loop running, so a task posted during the event
    // waits in `posted`. run_posted() takes this count back.
    ++handing_over;
  }
  // Runs without the mutex, because events such as the one from page_load() lock it themselves.
  event(*target);
  run_posted();
}

// With no event in progress the task runs at once, on the calling thread. Otherwise it waits until
// the outermost event has returned, or until the loop starts; after the loop's end it is dropped.
void Platform::State::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex);
    if (loop == LoopPhase::kEnded) return;
    if (loop == LoopPhase::kNotStarted || handing_over > 0) {
      posted.push_back(std::move(task));
      return;
    }
  }
  task();
}

void Platform::State::run_posted() {
  std::unique_lock lock(mutex);
  // Gives back the caller's count. For an event raised inside another the count goes from 2 to 1
  // and the queue is left alone; the outer call then takes it from 1 to 0 and drains it.
  if (--handing_over > 0) return;
  while (!posted.empty() && loop == LoopPhase::kRunning) {
    std::function<void()> task = std::move(posted.front());
    posted.pop_front();
    // Counting the task as an event in progress makes whatever it posts join the back of the queue
    // instead of running nested. The lock is released meanwhile so that the task can post at all.
    ++handing_over;
    lock.unlock();
    task();
    lock.lock();
    --handing_over;
  }
}

void Platform::State::run_loop_start(std::function<void()> first) {
  EventSink* target = nullptr;
  {
    std::lock_guard lock(mutex);
    if (sink == nullptr) misuse("the loop starts before an application was built on the backend");
    if (loop != LoopPhase::kNotStarted) misuse("the loop has been started already");
    // Set before the ready step, so events raised from inside that step are handed over at once
    // instead of being queued.
    loop = LoopPhase::kRunning;
    loop_thread = std::this_thread::get_id();
    target = sink;
    ++handing_over;
  }
  // A given `first` takes the place of the loop_ready() call.
  if (first) {
    first();
  } else {
    target->loop_ready();
  }
  // Tasks posted before the start or during the ready step run here, ahead of the first queued
  // event.
  run_posted();
  for (;;) {
    std::function<void(EventSink&)> event;
    {
      std::lock_guard lock(mutex);
      // Checked afresh for each event, since the one before may have ended the loop; what is still
      // queued then is not handed over.
      if (pending_events.empty() || loop != LoopPhase::kRunning || sink == nullptr) return;
      event = std::move(pending_events.front());
      pending_events.pop_front();
      target = sink;
      ++handing_over;
    }
    event(*target);
    run_posted();
  }
}

void Platform::State::join_tasks() {
  // Tasks may start tasks: join until none is left.
  for (;;) {
    std::vector<std::thread> running;
    {
      std::lock_guard lock(tasks_mutex);
      // Taken out under the lock but joined without it, so tasks_mutex stays free while the tasks
      // finish. A task must not call this itself, as it could end up joining its own thread.
      running.swap(tasks);
    }
    if (running.empty()) return;
    for (std::thread& task : running) task.join();
  }
}

// --- Platform ---

Platform::Platform() : state_(std::make_shared<State>()) {}

// Destroying a std::thread that is still joinable terminates the process, so the tasks are joined
// before the state is let go.
Platform::~Platform() { state_->join_tasks(); }

std::unique_ptr<Backend> Platform::backend() {
  std::lock_guard lock(state_->mutex);
  if (state_->backend_handed_out) misuse("a Platform hands out one backend only");
  state_->backend_handed_out = true;
  return create_backend(state_);
}

void Platform::set_tray_host(bool present) {
  std::lock_guard lock(state_->mutex);
  state_->tray_host = present;
}

void Platform::set_running_copy(bool running) {
  std::lock_guard lock(state_->mutex);
  state_->running_copy = running;
}

void Platform::set_monitor(const Monitor& monitor) {
  std::lock_guard lock(state_->mutex);
  state_->monitor = monitor;
}

void Platform::set_frame(PhysicalSize extra) {
  std::lock_guard lock(state_->mutex);
  state_->frame = extra;
}

void Platform::set_local_data_dir(std::optional<std::string> dir) {
  std::lock_guard lock(state_->mutex);
  state_->local_data_dir = std::move(dir);
}

void Platform::set_home(std::string dir) {
  std::lock_guard lock(state_->mutex);
  state_->home = std::move(dir);
}

void Platform::fail(std::string operation, std::string message) {
  std::lock_guard lock(state_->mutex);
  state_->failures.insert_or_assign(std::move(operation), std::move(message));
}

// Holds one entry per operation: two calls for "window.show" before it is used keep the later
// message and fail one call, not two.
void Platform::fail_once(std::string operation, std::string message) {
  std::lock_guard lock(state_->mutex);
  state_->one_time_failures.insert_or_assign(std::move(operation), std::move(message));
}

// Covers the failures set by operation name. The flags for the native web view's steps, such as
// fail_set_muted(), keep their values.
void Platform::clear_failures() {
  std::lock_guard lock(state_->mutex);
  state_->failures.clear();
  state_->one_time_failures.clear();
}

void Platform::fail_native_core_view(bool fail) {
  std::lock_guard lock(state_->mutex);
  state_->native_core_view_fails = fail;
}

// Read after the fail_native_audio() flag, so with both set audio() reports an error, not a null
// interface.
void Platform::native_audio_missing(bool missing) {
  std::lock_guard lock(state_->mutex);
  state_->native_audio_missing = missing;
}

void Platform::fail_native_audio(bool fail) {
  std::lock_guard lock(state_->mutex);
  state_->native_audio_fails = fail;
}

// Read after record_call(), so the attempt still shows in calls(), and a failure injected for
// "native.set_muted" is reported first.
void Platform::fail_set_muted(bool fail) {
  std::lock_guard lock(state_->mutex);
  state_->set_muted_fails = fail;
}

void Platform::answer_dialogs(std::vector<DialogAnswer> answers) {
  std::lock_guard lock(state_->mutex);
  // Appended, so unused answers from an earlier call are given first.
  state_->dialog_answers.insert(state_->dialog_answers.end(), answers.begin(), answers.end());
}

void Platform::on_dialog(std::function<void(const MessageDialog&)> callback) {
  std::lock_guard lock(state_->mutex);
  state_->on_dialog = std::move(callback);
}

void Platform::on_sleep(std::function<void(std::chrono::milliseconds)> callback) {
  std::lock_guard lock(state_->mutex);
  state_->on_sleep = std::move(callback);
}

void Platform::start() { state_->run_loop_start(); }

// These are two deliveries: with the loop running and no event in progress, tasks posted while the
// started event is handled run before the finished one.
void Platform::load_page(std::string_view label, std::string_view url) {
  page_load(label, url, PageLoadStage::kStarted);
  page_load(label, url, PageLoadStage::kFinished);
}

void Platform::page_load(std::string_view label, std::string_view url, PageLoadStage stage) {
  // The event may wait in the state's own queue: it must not own the state.
  state_->deliver([state = state_.get(), label = std::string(label), url = std::string(url),
                   stage](EventSink& sink) {
    {
      // The web view shows the new address from the moment its page starts to arrive.
      std::lock_guard lock(state->mutex);
      // Without a live window no address changes, but the sink is still told below.
      if (WindowState* window = state->live_window(label)) window->url = url;
    }
    if (stage == PageLoadStage::kStarted) forget_frames(*state, label);
    sink.page_load(label, PageLoadEvent{url, stage});
  });
}

// Only reports the request; the window's record is not touched here.
void Platform::request_close(std::string_view label) {
  window_event(label, WindowEvent::Kind::kCloseRequested);
}

void Platform::start_another_copy() {
  state_->deliver([](EventSink& sink) { sink.second_instance(); });
}

void Platform::window_event(std::string_view label, WindowEvent::Kind kind) {
  // The label is copied because the caller's view may be gone by the time a queued event runs.
  state_->deliver(
      [label = std::string(label), kind](EventSink& sink) { sink.window_event(label, kind); });
}

namespace {

// Where the headless tray icon sits: the bottom right corner of the monitor, as on a taskbar.
Rect tray_rect(const Monitor& monitor) {
  const std::int32_t size = 24;
  // A 1920x1080 monitor at 0,0 puts the icon at 1800,1048. The sizes are cast to signed so that a
  // monitor with a negative position works out too.
  return Rect{{monitor.position.x + static_cast<std::int32_t>(monitor.size.width) - 120,
               monitor.position.y + static_cast<std::int32_t>(monitor.size.height) - 32},
              {static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size)}};
}

}  // namespace

void Platform::click_tray(MouseButton button, MouseButtonState button_state) {
  TrayIconEvent event;
  {
    std::lock_guard lock(state_->mutex);
    // Decided at the time of the call: a click before the tray exists is lost, not queued until
    // one is created.
    if (!state_->tray) return;  // nothing on the taskbar to click
    event.kind = TrayIconEvent::Kind::kClick;
    event.id = state_->tray->id;
    event.icon_rect = tray_rect(state_->monitor);
    // Half of the 24-pixel icon, so the pointer is at its centre: 1812,1060 for an icon at
    // 1800,1048.
    event.position = {event.icon_rect.position.x + 12, event.icon_rect.position.y + 12};
    event.button = button;
    event.button_state = button_state;
    // The menu pops up as the button goes down.
    const bool opens_menu = button == MouseButton::kRight ||
                            (button == MouseButton::kLeft && state_->tray->menu_on_left_click);
    // An empty menu does not open; the click is reported either way.
    if (button_state == MouseButtonState::kDown && opens_menu && !state_->tray->menu.empty()) {
      state_->tray->menu_open = true;
    }
  }
  state_->deliver([event](EventSink& sink) { sink.tray_icon_event(event); });
}

void Platform::press_tray(MouseButton button) {
  click_tray(button, MouseButtonState::kDown);
  click_tray(button, MouseButtonState::kUp);
}

void Platform::hover_tray(TrayIconEvent::Kind kind) {
  TrayIconEvent event;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->tray) return;
    event.kind = kind;
    event.id = state_->tray->id;
    event.icon_rect = tray_rect(state_->monitor);
    event.position = {event.icon_rect.position.x + 12, event.icon_rect.position.y + 12};
  }
  state_->deliver([event](EventSink& sink) { sink.tray_icon_event(event); });
}

// The menu need not be open. An id the menu does not hold still sends the event, while a disabled
// item stops it, with the menu already closed.
void Platform::choose_menu_item(std::string_view id) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->tray) {
      state_->tray->menu_open = false;
      for (MenuItemState& item : state_->tray->menu) {
        if (item.id != id) continue;
        if (!item.enabled) return;  // a disabled item cannot be chosen
        // Flipped before the event goes out, so a handler finds the new tick.
        if (item.check) item.checked = !item.checked;
        break;
      }
    }
  }
  state_->deliver([id = std::string(id)](EventSink& sink) { sink.menu_event(MenuEvent{id}); });
}

namespace {

// The entry for `item` in `entries` or their submenus; nullptr when there is none.
PageMenuEntry* find_entry(std::vector<PageMenuEntry>& entries, std::uint64_t item) {
  // Searches depth first. A submenu's own handle is no match, but its items are searched. The
  // pointer leads into `entries`, and checking `enabled` is left to the caller.
  for (PageMenuEntry& entry : entries) {
    if (entry.handle == item && entry.kind != PageMenuEntry::Kind::kSubmenu) return &entry;
    if (PageMenuEntry* found = find_entry(entry.items, item)) return found;
  }
  return nullptr;
}

}  // namespace

bool Platform::choose_popup_item(std::uint64_t item) {
  PageMenuChoice choice;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->popup) return false;
    PageMenuEntry* entry = find_entry(state_->popup->menu.items, item);
    // A missing or disabled item leaves the pop-up open.
    if (entry == nullptr || !entry->enabled) return false;
    if (entry->kind == PageMenuEntry::Kind::kCheck) entry->checked = !entry->checked;
    // Built before the reset, which destroys the menu the source is read from.
    choice = PageMenuChoice{state_->popup->menu.source, item};
    state_->popup.reset();
  }
  state_->deliver([choice](EventSink& sink) { sink.page_menu_event(choice); });
  // Tells that the item was found, not that the event arrived: deliver() drops it once the loop
  // has ended.
  return true;
}

void Platform::dismiss_popup() {
  std::lock_guard lock(state_->mutex);
  state_->popup.reset();
}

void Platform::click_page_tray(std::uint64_t handle, MouseButton button,
                               MouseButtonState button_state) {
  TrayIconEvent event;
  {
    std::lock_guard lock(state_->mutex);
    PageTrayState* icon = nullptr;
    for (PageTrayState& each : state_->page_trays) {
      if (each.handle == handle) icon = &each;
    }
    if (icon == nullptr || !icon->spec.visible || !state_->tray_host) return;
    event.kind = TrayIconEvent::Kind::kClick;
    event.icon_rect = tray_rect(state_->monitor);
    event.position = {event.icon_rect.position.x + 12, event.icon_rect.position.y + 12};
    event.button = button;
    event.button_state = button_state;
    const bool opens_menu = button == MouseButton::kRight ||
                            (button == MouseButton::kLeft && icon->spec.menu_on_left_click);
    if (button_state == MouseButtonState::kDown && opens_menu && icon->spec.menu) {
      icon->menu_open = true;
    }
  }
  // The handle beside the event names the icon; the event's own id is not filled in.
  state_->deliver([handle, event](EventSink& sink) { sink.page_tray_event(handle, event); });
}

bool Platform::choose_page_tray_item(std::uint64_t handle, std::uint64_t item) {
  PageMenuChoice choice;
  {
    std::lock_guard lock(state_->mutex);
    PageTrayState* icon = nullptr;
    for (PageTrayState& each : state_->page_trays) {
      if (each.handle == handle) icon = &each;
    }
    if (icon == nullptr || !icon->spec.menu) return false;
    // Closed before the lookup, so unlike in choose_popup_item() a missing or disabled item closes
    // this menu too.
    icon->menu_open = false;
    PageMenuEntry* entry = find_entry(icon->spec.menu->items, item);
    if (entry == nullptr || !entry->enabled) return false;
    if (entry->kind == PageMenuEntry::Kind::kCheck) entry->checked = !entry->checked;
    choice = PageMenuChoice{icon->spec.menu->source, item};
  }
  state_->deliver([choice](EventSink& sink) { sink.page_menu_event(choice); });
  return true;
}

// Registration is checked for each half: if handling the press unregisters the shortcut, the
// release is not delivered.
void Platform::press_key(std::string_view shortcut) {
  shortcut_event(shortcut, ShortcutState::kPressed);
  shortcut_event(shortcut, ShortcutState::kReleased);
}

void Platform::shortcut_event(std::string_view shortcut, ShortcutState key_state) {
  // Parsed first, so registered shortcuts are compared by value, not by spelling. Text that does
  // not parse ends the process.
  const Shortcut parsed = parse_or_abort(shortcut);
  {
    std::lock_guard lock(state_->mutex);
    bool registered = false;
    for (const Shortcut& s : state_->shortcuts) registered = registered || s == parsed;
    // An unregistered combination goes to whichever program has the keyboard focus.
    if (!registered) return;
  }
  state_->deliver([parsed, key_state](EventSink& sink) { sink.shortcut_event(parsed, key_state); });
}

// Changes the record without raising an event; window_event() is there to tell the application.
void Platform::minimize(std::string_view label) {
  std::lock_guard lock(state_->mutex);
  if (WindowState* window = state_->live_window(label)) {
    window->minimized = true;
    window->foreground = false;
  }
}

void Platform::focus_other_program() {
  std::lock_guard lock(state_->mutex);
  for (auto& [label, window] : state_->windows) window.foreground = false;
}

void Platform::wait_for_tasks() { state_->join_tasks(); }

// A window whose `exists` is false is still returned. The pointer leads into the state itself, so
// later changes show through it.
const WindowState* Platform::window(std::string_view label) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->windows.find(label);
  return it == state_->windows.end() ? nullptr : &it->second;
}

// Returns a copy, which later events do not change.
std::optional<PopupState> Platform::popup() const {
  std::lock_guard lock(state_->mutex);
  return state_->popup;
}

std::vector<PopupState> Platform::popups() const {
  std::lock_guard lock(state_->mutex);
  return state_->popups;
}

std::vector<PageTrayState> Platform::page_trays() const {
  std::lock_guard lock(state_->mutex);
  return state_->page_trays;
}

// A reference into the state, not a copy: read again later, it shows the tray as it is then.
const std::optional<TrayState>& Platform::tray() const { return state_->tray; }

std::vector<Shortcut> Platform::registered_shortcuts() const {
  std::lock_guard lock(state_->mutex);
  return state_->shortcuts;
}

std::vector<Platform::Launch> Platform::launched() const {
  std::lock_guard lock(state_->mutex);
  return state_->launched;
}

std::vector<DialogRecord> Platform::dialogs() const {
  std::lock_guard lock(state_->mutex);
  return state_->dialogs;
}

std::vector<std::chrono::milliseconds> Platform::sleeps() const {
  std::lock_guard lock(state_->mutex);
  return state_->sleeps;
}

std::optional<int> Platform::exit_code() const {
  std::lock_guard lock(state_->mutex);
  return state_->exit_code;
}

std::string Platform::stderr_text() const {
  std::lock_guard lock(state_->mutex);
  return state_->stderr_text;
}

// Also false before the loop has started, so false alone does not mean the program has ended.
bool Platform::loop_running() const {
  std::lock_guard lock(state_->mutex);
  return state_->loop == LoopPhase::kRunning;
}

std::vector<std::string> Platform::calls() const {
  std::lock_guard lock(state_->mutex);
  return state_->calls;
}

}  // namespace velkaris::shell::headless
