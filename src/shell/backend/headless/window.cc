// A headless window: its state lives in the platform's WindowState (what tests see), and every
// operation is logged and can be made to fail under the name it passes to on_window()
// ("window.show", "webview.eval", ...). Like a real desktop it reports the moves, resizes and
// focus changes that its operations cause, after the operation has returned.
#include <cmath>

#include "shell/backend/headless/native.h"
#include "shell/backend/headless/state.h"

namespace velkaris::shell::headless {
namespace {

std::string text(bool value) { return value ? "true" : "false"; }

// Rounds to the nearest pixel, halves away from zero: 333 logical at scale 1.5 is 499.5 and gives
// 500. The check comes before the cast because a negative pixel count has no defined value as an
// unsigned integer; zero and negative sizes become 0.
std::uint32_t scaled(double logical, double scale) {
  const double physical = std::lround(logical * scale);
  return physical <= 0 ? 0 : static_cast<std::uint32_t>(physical);
}

// Keeps the label rather than a pointer to the WindowState: on_window() finds the state again
// under the lock for each operation, so a call made after the window has been destroyed gets an
// error instead of a stale pointer.
class HeadlessWindow final : public BackendWindow {
 public:
  HeadlessWindow(std::shared_ptr<Platform::State> state, std::string label)
      : state_(std::move(state)), label_(std::move(label)) {}

  // The entry stays in the map with its exists flag cleared, so the window's records can still be
  // read afterwards. An injected failure is ignored, as a destructor has no result to return. It
  // takes the state lock, so the owner must not let go of the window while holding it.
  ~HeadlessWindow() override {
    std::lock_guard lock(state_->mutex);
    (void)state_->record_call("window.destroy", label_);
    if (WindowState* window = state_->live_window(label_)) {
      window->exists = false;
      window->visible = false;
      window->foreground = false;
    }
  }

  Result<void> show() override {
    // Showing restores neither a minimised window nor the foreground: that is set_foreground's.
    return on_window<void>("window.show", "", [](WindowState& w) { w.visible = true; });
  }

  Result<void> hide() override {
    // Hiding does not minimise: a window hidden while minimised comes back minimised.
    return on_window<void>("window.hide", "", [](WindowState& w) {
      w.visible = false;
      w.foreground = false;
    });
  }

  Result<void> set_position(PhysicalPosition position) override {
    return on_window<void>("window.set_position",
                           std::to_string(position.x) + "," + std::to_string(position.y),
                           [&](WindowState& w) { w.position = position; });
  }

  Result<Monitor> current_monitor() override {
    return on_window<Monitor>("window.current_monitor", "",
                              [](WindowState& w) { return w.monitor; });
  }

  Result<PhysicalSize> outer_size() override {
    return on_window<PhysicalSize>("window.outer_size", "",
                                   [](WindowState& w) { return w.outer_size; });
  }

  Result<void> apply(WindowFlag flag, bool value) override {
    return on_window<void>("window.set_" + std::string(window_flag_name(flag)), text(value),
                           [&](WindowState& w) {
                             switch (flag) {
                               case WindowFlag::kMaximizable:
                                 w.maximizable = value;
                                 break;
                               case WindowFlag::kMinimizable:
                                 w.minimizable = value;
                                 break;
                               case WindowFlag::kResizable:
                                 w.resizable = value;
                                 break;
                               case WindowFlag::kClosable:
                                 w.closable = value;
                                 break;
                               case WindowFlag::kDecorated:
                                 w.decorated = value;
                                 break;
                             }
                           });
  }

  // Hands back no value: the call is there to be logged, and to fail when a failure is injected or
  // the window is gone.
  Result<void> read_flag(WindowFlag flag) override {
    return on_window<void>("window.is_" + std::string(window_flag_name(flag)), "",
                           [](WindowState&) {});
  }

  Result<void> maximize() override {
    return on_window<void>("window.maximize", "", [](WindowState& w) {
      w.maximized = true;
      w.minimized = false;
      if (!w.fullscreen) {
        w.position = w.monitor.position;
        w.outer_size = w.monitor.size;
      }
    });
  }

  Result<void> minimize() override {
    return on_window<void>("window.minimize", "", [](WindowState& w) {
      w.minimized = true;
      w.foreground = false;
    });
  }

  Result<void> unminimize() override {
    return on_window<void>("window.unminimize", "", [](WindowState& w) { w.minimized = false; });
  }

  Result<void> unmaximize() override {
    return on_window<void>("window.unmaximize", "", [](WindowState& w) { w.maximized = false; });
  }

  Result<bool> is_fullscreen() override {
    return on_window<bool>("window.is_fullscreen", "", [](WindowState& w) { return w.fullscreen; });
  }

  Result<void> set_fullscreen(bool fullscreen) override {
    return on_window<void>("window.set_fullscreen", text(fullscreen), [&](WindowState& w) {
      // Only a real change of state touches the geometry. Entering twice must not save again, or
      // the monitor's rectangle would replace the one to return to. An 816x639 window at (100,50)
      // takes the monitor's rectangle and gets its own back on leaving.
      if (fullscreen && !w.fullscreen) {
        before_fullscreen_ = Rect{w.position, w.outer_size};
        // Full screen covers the whole monitor, without frame.
        w.position = w.monitor.position;
        w.outer_size = w.monitor.size;
      } else if (!fullscreen && w.fullscreen && before_fullscreen_) {
        w.position = before_fullscreen_->position;
        w.outer_size = before_fullscreen_->size;
      }
      w.fullscreen = fullscreen;
    });
  }

  Result<std::string> title() override {
    return on_window<std::string>("window.title", "", [](WindowState& w) { return w.title; });
  }

  Result<void> set_title(std::string_view title) override {
    return on_window<void>("window.set_title", title,
                           [&](WindowState& w) { w.title = std::string(title); });
  }

  Result<bool> is_visible() override {
    return on_window<bool>("window.is_visible", "", [](WindowState& w) { return w.visible; });
  }

  Result<void> set_foreground() override {
    auto& windows = state_->windows;
    return on_window<void>("window.set_foreground", "", [&](WindowState& w) {
      // A hidden or minimised window cannot take the foreground, yet the call still succeeds and
      // changes nothing.
      if (!w.visible || w.minimized || w.foreground) return;
      // Clearing every window first, this one included, leaves at most one in the foreground.
      // on_window() then reports the change for both the old holder and the new one.
      for (auto& [other_label, other] : windows) other.foreground = false;
      w.foreground = true;
    });
  }

  Result<WindowInfo> info() override {
    const PhysicalSize frame = state_->frame;
    return on_window<WindowInfo>("window.info", "", [&](WindowState& w) {
      WindowInfo info;
      // Only a full-screen window has no frame in this model; a maximised one keeps its title
      // bar.
      const bool framed = !w.fullscreen;
      // The frame is split into equal left, right and bottom borders, with the rest on top. With
      // the default 16x39 frame, side is 8 and top is 31, so an outer 816x639 at (100,50) has its
      // inner area at (108,81), 800x600 in size.
      const std::uint32_t side = framed ? frame.width / 2 : 0;
      const std::uint32_t top = framed ? frame.height - frame.width / 2 : 0;
      info.outer_position = w.position;
      info.outer_size = w.outer_size;
      info.inner_position = {w.position.x + static_cast<std::int32_t>(side),
                             w.position.y + static_cast<std::int32_t>(top)};
      // The sizes are unsigned, so a window smaller than its frame is given 0 here; a plain
      // subtraction would wrap round to a huge number.
      info.inner_size = {w.outer_size.width > 2 * side ? w.outer_size.width - 2 * side : 0,
                         w.outer_size.height > top + side ? w.outer_size.height - top - side : 0};
      info.scale_factor = w.monitor.scale_factor;
      info.theme = w.theme == Theme::kDark ? Theme::kDark : Theme::kLight;
      info.title = w.title;
      info.focused = w.foreground;
      info.fullscreen = w.fullscreen;
      info.maximized = w.maximized;
      info.minimized = w.minimized;
      info.visible = w.visible;
      return info;
    });
  }

  Result<void> eval(std::string_view script) override {
    return on_window<void>("webview.eval", script,
                           [&](WindowState& w) { w.evaluated_scripts.emplace_back(script); });
  }

  Result<std::string> url() override {
    return on_window<std::string>("webview.url", "", [](WindowState& w) { return w.url; });
  }

  // The empty on_window() call does the logging, the injected failure and the check that the
  // window is live; if it fails, the function is not called. The native object exists only during
  // the call, so the function must not keep a reference to it.
  Result<void> with_native(const std::function<void(NativeWebView&)>& function) override {
    VELKARIS_TRY(on_window<void>("webview.with_native", "", [](WindowState&) {}));
    // The function runs without the state lock: the native objects take it themselves.
    HeadlessNativeWebView native(state_, label_);
    function(native);
    return success();
  }

  Result<Rect> webview_bounds() override {
    // info() locks the state itself and must finish before the lock below, because std::mutex is
    // not recursive. It is also logged as an operation of its own, so a failure injected for
    // window.info makes this one fail too.
    const WindowInfo window = VELKARIS_TRY(info());
    std::lock_guard lock(state_->mutex);
    if (auto failure = state_->record_call("webview.bounds", label_)) return *failure;
    return Rect{{0, 0}, window.inner_size};
  }

  Result<void> toggle_devtools() override {
    return on_window<void>("webview.toggle_devtools", "",
                           [](WindowState& w) { w.devtools_open = !w.devtools_open; });
  }

  Result<void> popup_menu(const PageMenu& menu, std::optional<PhysicalPosition> position) override {
    const std::string where =
        position ? std::to_string(position->x) + "," + std::to_string(position->y) : "pointer";
    return on_window<void>("window.popup_menu", where, [&](WindowState&) {
      // One menu is open at a time: a new one takes the place of the last.
      PopupState popup{label_, menu, position};
      // One member holds the latest menu and the other the history, so the copy must come before
      // the move.
      state_->popup = popup;
      state_->popups.push_back(std::move(popup));
    });
  }

 private:
  // Runs `change` on this window's state after logging and fault injection, then reports what
  // it changed of the windows' geometry and focus.
  template <class T, class Change>
  Result<T> on_window(std::string_view operation, std::string_view detail, Change change) {
    // Events are gathered under the lock and delivered after it, as deliver() must be called
    // without the mutex. The inner function ends the lock's scope before the loop below starts.
    std::vector<std::pair<std::string, WindowEvent::Kind>> raised;
    Result<T> result = [&]() -> Result<T> {
      std::lock_guard lock(state_->mutex);
      std::string logged = label_;
      if (!detail.empty()) {
        logged += ' ';
        logged += detail;
      }
      // Recorded before the lookup, so calls on a destroyed window are logged as well, and an
      // injected failure takes precedence over the destroyed error. On either error the change is
      // not run and no event is raised.
      if (auto failure = state_->record_call(operation, logged)) return *failure;
      WindowState* window = state_->live_window(label_);
      if (!window) return make_error("the window \"" + label_ + "\" has been destroyed");
      const PhysicalPosition position_before = window->position;
      const PhysicalSize size_before = window->outer_size;
      std::map<std::string, bool, std::less<>> focus_before;
      // The focus of all windows is noted, not just this one's, because set_foreground() can take
      // it from another window.
      for (const auto& [label, other] : state_->windows) focus_before[label] = other.foreground;
      auto report = [&] {
        if (window->position != position_before) raised.emplace_back(label_, Kind::kMoved);
        if (window->outer_size != size_before) raised.emplace_back(label_, Kind::kResized);
        for (const auto& [label, other] : state_->windows) {
          if (other.exists && other.foreground != focus_before[label]) {
            raised.emplace_back(label, Kind::kFocused);
          }
        }
      };
      if constexpr (std::is_void_v<T>) {
        change(*window);
        report();
        return success();
      } else {
        T value = change(*window);
        report();
        return value;
      }
    }();
    for (auto& [label, kind] : raised) {
      // The label and kind are copied into the event because it may be queued until the loop runs,
      // after this call has returned.
      state_->deliver(
          [label = label, kind = kind](EventSink& sink) { sink.window_event(label, kind); });
    }
    return result;
  }

  using Kind = WindowEvent::Kind;

  std::shared_ptr<Platform::State> state_;
  const std::string label_;
  std::optional<Rect> before_fullscreen_;
};

}  // namespace

// The caller holds the state lock, so nothing here may lock it or deliver events; taking the
// foreground at creation raises no focus event. Both state arguments must name the same platform:
// the record is added through one and looked up later through the other.
std::unique_ptr<BackendWindow> create_window(Platform::State& state,
                                             std::shared_ptr<Platform::State> shared,
                                             const WindowSetup& setup) {
  const WindowConfig& config = *setup.config;
  WindowState window;
  window.label = config.label;
  window.visible = config.visible;
  window.maximizable = config.maximizable;
  window.resizable = config.resizable;
  window.title = config.title;
  window.monitor = state.monitor;
  window.position = state.monitor.position;
  // The configured size is the logical inner size, and the frame is added unscaled in physical
  // pixels: 1280x720 at scale 1.5 with the 16x39 frame makes 1936x1119 outside.
  window.outer_size = {scaled(config.width, state.monitor.scale_factor) + state.frame.width,
                       scaled(config.height, state.monitor.scale_factor) + state.frame.height};
  window.url = config.url.href();
  window.init_scripts = setup.init_scripts;
  window.closable = config.closable;
  window.decorated = config.decorations;
  window.minimizable = config.minimizable;
  window.theme = config.theme;
  if (setup.profile_dir) window.profile_dir = *setup.profile_dir;
  window.page_permissions = setup.page_permissions;
  if (window.visible && config.focus) {
    for (auto& [label, other] : state.windows) other.foreground = false;
    window.foreground = true;
  }
  // The entry of a destroyed window remains under its label, so a new window with that label has
  // to replace it; a plain insert would keep the old one.
  state.windows.insert_or_assign(config.label, std::move(window));
  return std::make_unique<HeadlessWindow>(std::move(shared), config.label);
}

}  // namespace velkaris::shell::headless
