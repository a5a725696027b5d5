// Page-load notifications: each navigation reports "started" when its content starts to arrive
// (WEBKIT_LOAD_COMMITTED) and "finished" when WebKit reports WEBKIT_LOAD_FINISHED, both with the
// page's address.
//
// A failed load: WebKit ends it with WEBKIT_LOAD_FINISHED while the view's URI may be empty.
// A load that fails before anything arrived reports nothing of its own (nothing reached the
// page); the error page shown in its place is a navigation of its own and reports "started" and
// "finished" with the failed address. A load cancelled by the next navigation reports nothing.
// A load that fails after its content started to arrive reports "finished" with its address.
// So the hook always sees started/finished in pairs, and never an empty address.
#include "shell/backend/gtk/webview.h"

#include <memory>
#include <utility>
#include <vector>

#include "shell/backend/gtk/compat.h"
#include "shell/backend/gtk/native_gtk.h"
#include "shell/backend/gtk/profile.h"
#include "shell/backend/gtk/render_path_control.h"
#include "shell/common/config.h"
#include "shell/common/fatal.h"
#include "shell/policy/local_origin.h"

namespace velkaris::shell::gtk {
namespace {

// The dark window colour (Adwaita dark), so the first paint is not white.
constexpr GdkRGBA kDarkBackground = {0x24 / 255.0, 0x24 / 255.0, 0x24 / 255.0, 1.0};

std::string error_page_html(const Texts& texts) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><style>"
         "html{background:#242424;color:#ddd;font-family:sans-serif}</style></head>"
         "<body><p>" +
         html_text(texts.load_failed_page_message) + "</p></body></html>";
}

WebKitUserContentManager* make_content_manager(const std::vector<std::string>& scripts) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  for (const std::string& source : scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  return manager;
}

// The kinds a request needs, all of which must be granted; none for a request WebKit added
// after this backend was written (kUnknown: denied).
std::vector<PagePermission> requested_kinds(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    std::vector<PagePermission> kinds;
    if (webkit_user_media_permission_is_for_display_device(media)) {
      kinds.push_back(PagePermission::kScreenCapture);
    }
    if (webkit_user_media_permission_is_for_video_device(media)) {
      kinds.push_back(PagePermission::kCamera);
    }
    if (webkit_user_media_permission_is_for_audio_device(media)) {
      kinds.push_back(PagePermission::kMicrophone);
    }
    if (kinds.empty()) kinds.push_back(PagePermission::kUnknown);
    return kinds;
  }
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return {PagePermission::kPointerLock};
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {PagePermission::kGeolocation};
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    return {PagePermission::kNotifications};
  }
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {PagePermission::kClipboardRead};
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return {PagePermission::kDeviceInfo};
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) {
    return {PagePermission::kMediaKeySystem};
  }
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
    return {PagePermission::kStorageAccess};
  }
  return {PagePermission::kUnknown};
}

}  // namespace

PageView::PageView(const WindowSetup& setup, std::string label, EventSink& sink)
    : label_(std::move(label)),
      sink_(sink),
      texts_(setup.app_config != nullptr ? setup.app_config->texts : Texts{}),
      page_permissions_(setup.page_permissions != nullptr
                            ? setup.page_permissions
                            : std::make_shared<const PagePermissionPolicy>()) {
  choose_render_path_before_first_view();
  const bool ephemeral = setup.config != nullptr && setup.config->incognito;
  WebKitWebContext* context = make_web_context(setup.profile_dir, ephemeral);
  prepare_web_context(context, sink_);
  WebKitUserContentManager* content = make_content_manager(setup.init_scripts);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(context);
  g_object_ref_sink(view_);
  follow_render_path(view_);
  webkit_web_view_set_background_color(view_, &kDarkBackground);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  // Without developer tools the context menu has no Inspect item and Ctrl+Shift+I does nothing.
  webkit_settings_set_enable_developer_extras(settings,
                                              setup.config != nullptr && setup.config->devtools);
  // A document its frame has left is gone for good, bridge and all: the web extension and the
  // host forget it once its frame shows another. A page gone back to (the mouse's back button)
  // is therefore loaded anew rather than shown again from the back/forward cache, where it
  // would come back with a bridge that refuses every call.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // WebKitGTK itself binds no zoom keys or Ctrl+wheel zoom; zoom stays at 1 unless the shell
  // sets it, so zoom_hotkeys=false needs nothing here.
  bridge_ = std::make_unique<PageBridge>(view_, label_, sink_);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
}

PageView::~PageView() {
  bridge_.reset();
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
}

void PageView::load(const std::string& url) { webkit_web_view_load_uri(view_, url.c_str()); }

void PageView::reload() { webkit_web_view_reload(view_); }

Result<void> PageView::eval(std::string_view script) {
  compat::evaluate_script(view_, script);
  return success();
}

Result<std::string> PageView::url() const {
  const char* uri = webkit_web_view_get_uri(view_);
  return std::string(uri != nullptr ? uri : "");
}

Result<void> PageView::with_native(const std::function<void(NativeWebView&)>& function) {
  NativeWebViewGtk native(view_);
  function(native);
  return success();
}

void PageView::toggle_devtools() {
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  devtools_open_ = !devtools_open_;
  if (devtools_open_) {
    webkit_web_inspector_show(inspector);
  } else {
    webkit_web_inspector_close(inspector);
  }
}

void PageView::report(PageLoadStage stage) {
  sink_.page_load(label_, PageLoadEvent{.url = navigation_uri_, .stage = stage});
}

void PageView::on_load_changed(WebKitWebView* view, WebKitLoadEvent load_event, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  switch (load_event) {
    case WEBKIT_LOAD_STARTED:
      self->committed_ = false;
      self->navigation_uri_ = uri != nullptr ? uri : "";
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
    case WEBKIT_LOAD_COMMITTED:
      self->crash_page_shown_ = self->crash_page_loading_;
      self->crash_page_loading_ = false;
      self->committed_ = true;
      if (uri != nullptr && *uri != '\0') self->navigation_uri_ = uri;
      self->report(PageLoadStage::kStarted);
      break;
    case WEBKIT_LOAD_FINISHED:
      if (!self->committed_) break;
      self->committed_ = false;
      if (uri != nullptr && *uri != '\0') self->navigation_uri_ = uri;
      self->report(PageLoadStage::kFinished);
      break;
  }
}

gboolean PageView::on_load_failed(WebKitWebView* view, WebKitLoadEvent load_event,
                                  gchar* failing_uri, GError* error, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  const bool cancelled =
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
  if (cancelled || load_event == WEBKIT_LOAD_COMMITTED) {
    if (failing_uri != nullptr && *failing_uri != '\0' && self->committed_) {
      self->navigation_uri_ = failing_uri;
    }
    return FALSE;
  }
  // Our own dark error page instead of WebKit's white one; it loads as a navigation of its own.
  const std::string html = error_page_html(self->texts_);
  webkit_web_view_load_alternate_html(view, html.c_str(), failing_uri, nullptr);
  return TRUE;
}

gboolean PageView::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || !self->crash_page_shown_) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_RELOAD) {
    return FALSE;
  }
  // Reloading the message page (its button, the tray's refresh, Ctrl+R) means the page it
  // stands for: WebKit would show the message again.
  const char* uri = webkit_web_view_get_uri(view);
  const std::string address = uri != nullptr ? uri : "";
  self->crash_page_shown_ = false;
  webkit_policy_decision_ignore(decision);
  webkit_web_view_load_uri(view, address.c_str());
  return TRUE;
}

gboolean PageView::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                         gpointer data) {
  auto* self = static_cast<PageView*>(data);
  // WebKitGTK names no requesting frame or origin for these requests (the storage access
  // request names registrable domains only, which cannot tell the site from a sibling host),
  // so the requester is the page the view shows. A frame of another origin inside a game page
  // therefore asks as the game page: of what the game grants, only pointer lock comes here.
  const char* uri = webkit_web_view_get_uri(view);
  const std::string page = uri != nullptr ? uri : "";
  bool granted = true;
  for (PagePermission kind : requested_kinds(request)) {
    granted = granted && self->page_permissions_->allows(PagePermissionRequest{kind, page, page},
                                                         bridge::kCustomSchemeLocalOrigin);
  }
  // Answered at once either way: WebKit's own default would leave the request to a prompt
  // this client never shows, or to the engine's defaults.
  if (granted) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void PageView::on_web_process_terminated(WebKitWebView* view,
                                         WebKitWebProcessTerminationReason reason, gpointer data) {
  // Ended on our own request: whoever asked for it decides what comes next.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* self = static_cast<PageView*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  const std::string address = uri != nullptr ? uri : "";
  const char* why =
      reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory" : "crashed";
  // Without a new engine process the page would stay frozen on its last frame for good.
  const CrashRecovery::Action action = self->crash_recovery_.on_crash(CrashRecovery::Clock::now());
  if (action == CrashRecovery::Action::kReload) {
    g_printerr("%s", program_message("the web engine process of " + address + " " + why +
                                     "; reloading the page\n")
                         .c_str());
    webkit_web_view_reload(view);
  } else {
    g_printerr("%s", program_message("the web engine process of " + address + " " + why +
                                     " again; the page waits for the player\n")
                         .c_str());
    const std::string html(crash_page_html(self->texts_));
    self->crash_page_loading_ = true;
    webkit_web_view_load_alternate_html(view, html.c_str(), address.c_str(), nullptr);
  }
}

}  // namespace velkaris::shell::gtk
