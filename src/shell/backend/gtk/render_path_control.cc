#include "shell/backend/gtk/render_path_control.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shell/backend/gtk/buffer_failure_watch.h"
#include "shell/backend/gtk/gl_renderer.h"
#include "shell/backend/gtk/render_path.h"
#include "shell/backend/gtk/render_path_probe.h"
#include "shell/common/fatal.h"

namespace velkaris::shell::gtk {
namespace {

struct RenderPathState {
  RenderChoice choice;
  RenderPath current = RenderPath::kEngineDefault;
  std::vector<WebKitWebView*> views;
  std::unique_ptr<BufferFailureWatch> watch;
};

void say(const std::string& message) {
  const std::string line = program_message(message + "\n");
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void apply(WebKitWebView* view, RenderPath path) {
  // The default policy is left alone rather than set to "always": an engine that found no
  // way to composite (WEBKIT_DISABLE_DMABUF_RENDERER on 2.50) has already made it "never".
  if (path != RenderPath::kNonComposited) return;
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

RenderPathState& state();

void on_buffer_failure(const std::string& line) {
  RenderPathState& run = state();
  const std::optional<RenderPath> safer = safer_path_while_running(run.current);
  if (!safer) return;
  run.current = *safer;
  say("the web engine cannot create its rendering buffers (\"" + line + "\"): render path " +
      std::string(render_path_name(run.current)) + " for the rest of the run");
  // The page reloads under the new path: what it had drawn never reached the window.
  for (WebKitWebView* view : run.views) {
    apply(view, run.current);
    webkit_web_view_reload(view);
  }
}

RenderPathState start() {
  RenderPathState run;
  GraphicsFacts facts = gather_graphics_facts(&std::getenv);
  if (renderer_needed(facts)) facts.renderer = session_gl_renderer(gdk_display_get_default());
  run.choice = choose_render_path(facts);
  run.current = run.choice.path;
  say(render_path_line(run.choice));
  if (run.choice.engine_variables_set) return run;  // the player's choice, failures and all
  // Read by the engine once, as it makes its first view (2.50: WEBKIT_DISABLE_DMABUF_RENDERER
  // would turn compositing off altogether instead).
  if (run.current == RenderPath::kSharedMemory) setenv("WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1", 1);
  if (safer_path_while_running(run.current)) {
    run.watch = BufferFailureWatch::start(&on_buffer_failure);
  }
  return run;
}

RenderPathState& state() {
  static RenderPathState run = start();
  return run;
}

void forget_view(gpointer, GObject* finalised) {
  std::vector<WebKitWebView*>& views = state().views;
  views.erase(std::remove(views.begin(), views.end(), reinterpret_cast<WebKitWebView*>(finalised)),
              views.end());
}

}  // namespace

void choose_render_path_before_first_view() { state(); }

void follow_render_path(WebKitWebView* view) {
  RenderPathState& run = state();
  apply(view, run.current);
  run.views.push_back(view);
  g_object_weak_ref(G_OBJECT(view), &forget_view, nullptr);
}

}  // namespace velkaris::shell::gtk
