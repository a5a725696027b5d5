// The host bridge on the headless platform: frames that call the host and receive its
// answers and events, the local origin, and the scripted answers of the page operations.
#include <mutex>

#include "shell/backend/headless/state.h"
#include "shell/common/message.h"

namespace velkaris::shell::headless {

// One document in a frame, as the host reaches it. It has its own mutex: where both are held, as
// in forget_frames(), the state's is taken first, so code holding this one must not go on to take
// the state's.
struct Platform::State::Frame final : bridge::FrameChannel {
  explicit Frame(bool opaque) : opaque_origin(opaque) {}
  void transmit(std::string message) override {
    std::lock_guard lock(mutex);
    // A replaced document gets nothing more: the message is dropped and not counted either.
    if (!shown) return;
    // Counted before the batch is split, so a batch of three adds one here and three to
    // `messages`.
    ++deliveries;
    // Kept one by one, as the page script takes a batch apart.
    if (bridge::is_batch(message)) {
      for (std::string_view element : bridge::split_batch(message, message.size())) {
        messages.emplace_back(element);
      }
      return;
    }
    messages.push_back(std::move(message));
  }
  bool current() const override {
    std::lock_guard lock(mutex);
    return shown;
  }
  // Another document has taken this one's place in its frame.
  void replace() {
    // What has arrived stays readable; only later messages are refused. Nothing in this struct
    // sets `shown` back to true.
    std::lock_guard lock(mutex);
    shown = false;
  }
  mutable std::mutex mutex;
  std::vector<std::string> messages;
  std::size_t deliveries = 0;  // messages and batches the page got
  bool shown = true;           // false once another document has replaced this one in its frame
  const bool opaque_origin;
};

namespace {

// Finds or creates the frame for a window and address. `options` counts only on creation: a later
// call with another opaque_origin gets the existing frame unchanged. Takes the state's mutex
// itself.
std::shared_ptr<Platform::State::Frame> frame_for(Platform::State& state,
                                                  std::string_view window_label,
                                                  std::string_view frame_url,
                                                  const FrameOptions& options) {
  std::lock_guard lock(state.mutex);
  // For a new key, operator[] inserts a null pointer, which the next line fills.
  auto& frame = state.frames[{std::string(window_label), std::string(frame_url)}];
  if (!frame) frame = std::make_shared<Platform::State::Frame>(options.opaque_origin);
  return frame;
}

// Text that failed to parse is no object, so it counts as a reply rather than an event.
bool is_event(const nlohmann::json& message) {
  return message.is_object() && message.contains("event");
}

}  // namespace

// Each frame is marked replaced before its entry goes, because a bridge call may still share
// ownership of it; an answer sent through that channel afterwards is then dropped.
void forget_frames(Platform::State& state, std::string_view window_label) {
  std::lock_guard lock(state.mutex);
  std::erase_if(state.frames, [&](const auto& entry) {
    if (entry.first.first != window_label) return false;
    entry.second->replace();
    return true;
  });
}

// Unlike forget_frames(), this keeps the entry, so earlier messages can still be read. A later
// post_message() for the same pair finds this same replaced frame and gets no answer through it.
void Platform::replace_document(std::string_view window_label, std::string_view frame_url) {
  std::lock_guard lock(state_->mutex);
  auto found = state_->frames.find({std::string(window_label), std::string(frame_url)});
  if (found != state_->frames.end()) found->second->replace();
}

// Returns the first message that is not an event among those that arrive during the call, or
// nullopt if there is none once deliver() returns. With 3 messages already there, an event at
// index 3 and a reply at index 4, it returns index 4.
std::optional<std::string> Platform::post_message(std::string_view window_label,
                                                  std::string_view frame_url, std::string message,
                                                  FrameOptions options) {
  std::shared_ptr<State::Frame> frame = frame_for(*state_, window_label, frame_url, options);
  std::size_t seen = 0;
  {
    // Released before deliver(), since an answer given during the call comes in through
    // transmit(), which takes this same mutex.
    std::lock_guard lock(frame->mutex);
    seen = frame->messages.size();
  }
  bridge::BridgeCall call{std::string(window_label), std::string(window_label),
                          std::string(frame_url),    frame->opaque_origin,
                          std::move(message),        frame};
  state_->deliver(
      [call = std::move(call)](EventSink& sink) mutable { sink.bridge_call(std::move(call)); });
  std::lock_guard lock(frame->mutex);
  for (std::size_t i = seen; i < frame->messages.size(); ++i) {
    // The false argument makes bad JSON a discarded value instead of an exception, so such text is
    // returned as the reply.
    const nlohmann::json parsed = nlohmann::json::parse(frame->messages[i], nullptr, false);
    if (!is_event(parsed)) return frame->messages[i];
  }
  return std::nullopt;
}

// Wraps post_message() in the id, cmd and args form and unpacks the answer. For id 7,
// {"id":7,"ok":true,"value":3} gives 3, while "ok":false gives the text under "error" as the
// error.
Result<nlohmann::json> Platform::invoke(std::string_view window_label, std::string_view frame_url,
                                        std::string_view name, nlohmann::json args,
                                        FrameOptions options) {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(state_->mutex);
    id = state_->next_call_id++;
  }
  nlohmann::json message{{"id", id}, {"cmd", std::string(name)}, {"args", std::move(args)}};
  // With the `replace` handler, invalid UTF-8 in the arguments becomes replacement characters; the
  // default handler would throw.
  std::optional<std::string> reply =
      post_message(window_label, frame_url,
                   message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), options);
  if (!reply) return make_error("no answer from the host");
  const nlohmann::json parsed = nlohmann::json::parse(*reply);
  // post_message() takes whichever reply comes first, which may belong to an earlier call. A reply
  // object without an id yields null here and is refused as well.
  if (parsed.value("id", nlohmann::json()) != nlohmann::json(id)) {
    return make_error("answer for another call: " + *reply);
  }
  if (parsed.at("ok").get<bool>()) return parsed.at("value");
  return make_error(parsed.at("error").get<std::string>());
}

std::vector<nlohmann::json> Platform::frame_events(std::string_view window_label,
                                                   std::string_view frame_url) const {
  return frame_messages(window_label, frame_url, true);
}

std::vector<nlohmann::json> Platform::frame_replies(std::string_view window_label,
                                                    std::string_view frame_url) const {
  return frame_messages(window_label, frame_url, false);
}

// Sorts by the same test as post_message(), so unparsable text appears among the replies as a
// discarded value. An unknown frame gives an empty list.
std::vector<nlohmann::json> Platform::frame_messages(std::string_view window_label,
                                                     std::string_view frame_url,
                                                     bool events_wanted) const {
  std::shared_ptr<State::Frame> frame;
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->frames.find({std::string(window_label), std::string(frame_url)});
    if (it == state_->frames.end()) return {};
    // The shared pointer keeps the frame alive after the state's mutex is released, even if
    // forget_frames() removes its entry meanwhile.
    frame = it->second;
  }
  std::vector<nlohmann::json> events;
  std::lock_guard lock(frame->mutex);
  for (const std::string& text : frame->messages) {
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (is_event(parsed) == events_wanted) events.push_back(std::move(parsed));
  }
  return events;
}

std::size_t Platform::frame_deliveries(std::string_view window_label,
                                       std::string_view frame_url) const {
  std::shared_ptr<State::Frame> frame;
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->frames.find({std::string(window_label), std::string(frame_url)});
    if (it == state_->frames.end()) return 0;
    frame = it->second;
  }
  std::lock_guard lock(frame->mutex);
  return frame->deliveries;
}

// An injected fault becomes a 500 with its message. Without a sink, before init() or after the
// backend is destroyed, the answer is a default LocalResponse. The sink is called unlocked, so its
// handler can use backend operations that take the mutex.
LocalResponse Platform::fetch_local(std::string_view path) {
  EventSink* sink = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("local.request", path)) {
      return LocalResponse{500, "text/plain", failure->message};
    }
    sink = state_->sink;
  }
  if (sink == nullptr) return LocalResponse{};
  return sink->local_request(path);
}

// Refuses when the window is not live or has no policy. The request is logged either way, and a
// fault injected under this name is ignored. The policy runs with the mutex held.
bool Platform::request_permission(std::string_view window_label, PagePermission permission,
                                  std::string_view requesting_url) {
  std::lock_guard lock(state_->mutex);
  (void)state_->record_call("webview.permission", std::string(page_permission_name(permission)) +
                                                      " " + std::string(requesting_url));
  const WindowState* window = state_->live_window(window_label);
  if (window == nullptr || window->page_permissions == nullptr) return false;
  return window->page_permissions->allows(
      PagePermissionRequest{permission, requesting_url, window->url},
      bridge::kCustomSchemeLocalOrigin);
}

void Platform::set_cursor(PhysicalPosition position) {
  std::lock_guard lock(state_->mutex);
  state_->cursor = position;
}

// Adds to the queue that show_file_dialog() empties from the front, one answer per dialog; nullopt
// stands for a cancelled dialog.
void Platform::answer_file_dialogs(std::vector<std::optional<std::vector<std::string>>> answers) {
  std::lock_guard lock(state_->mutex);
  for (auto& answer : answers) state_->file_dialog_answers.push_back(std::move(answer));
}

std::vector<FileDialog> Platform::file_dialogs() const {
  std::lock_guard lock(state_->mutex);
  return state_->file_dialogs;
}

// decode_image() looks the data up by its exact bytes, and registering the same bytes again
// replaces the image. If `rgba` is empty, decoding fills it to size: a 2x3 image gets 24 bytes.
void Platform::add_encoded_image(std::string encoded, Image image) {
  std::lock_guard lock(state_->mutex);
  state_->encoded_images.insert_or_assign(std::move(encoded), std::move(image));
}

// Counts only images that passed the size check.
std::size_t Platform::decoded_images() const {
  std::lock_guard lock(state_->mutex);
  return state_->decoded_images;
}

std::vector<Platform::ShownNotification> Platform::notifications() const {
  std::lock_guard lock(state_->mutex);
  return state_->notifications;
}

// From now on show_notification() queues its results, failures included, until
// release_notifications().
void Platform::hold_notifications() {
  std::lock_guard lock(state_->mutex);
  state_->hold_notifications = true;
}

void Platform::release_notifications() {
  std::vector<std::function<void()>> answers;
  {
    std::lock_guard lock(state_->mutex);
    state_->hold_notifications = false;
    // Swapped out so the callbacks run unlocked, in the order they were queued. One that shows
    // another notification is answered at once, as holding is already off.
    answers.swap(state_->held_notifications);
  }
  for (const std::function<void()>& answer : answers) answer();
}

namespace {

// The notification `id` as the desktop still shows it, or nullptr. Needs `mutex`.
Platform::ShownNotification* open_notification(Platform::State& state, std::uint32_t id) {
  for (Platform::ShownNotification& shown : state.notifications) {
    if (shown.id == id && !shown.closed) return &shown;
  }
  return nullptr;
}

}  // namespace

// Does nothing for an unknown or closed id. The action is not compared with those the notification
// offered, and the notification stays open.
void Platform::invoke_notification_action(std::uint32_t id, std::string_view action) {
  NotificationEvent event;
  event.kind = NotificationEvent::Kind::kActionInvoked;
  event.id = id;
  event.action = std::string(action);
  {
    std::lock_guard lock(state_->mutex);
    if (open_notification(*state_, id) == nullptr) return;
  }
  state_->deliver([event](EventSink& sink) { sink.notification_event(event); });
}

// Marks the notification closed before sending the event, so a second close sends none. One
// already closed through the backend's close_notification(), which sends no event itself, is
// skipped too.
void Platform::close_notification(std::uint32_t id, NotificationEvent::CloseReason reason) {
  NotificationEvent event;
  event.kind = NotificationEvent::Kind::kClosed;
  event.id = id;
  event.reason = reason;
  {
    std::lock_guard lock(state_->mutex);
    ShownNotification* shown = open_notification(*state_, id);
    if (shown == nullptr) return;
    shown->closed = true;
  }
  state_->deliver([event](EventSink& sink) { sink.notification_event(event); });
}

}  // namespace velkaris::shell::headless
