// Page-load notifications: each navigation reports "started" when its content starts to arrive
// (WEBKIT_LOAD_COMMITTED) and "finished" when WebKit reports WEBKIT_LOAD_FINISHED, both with the
// page's address.
//
// A failed load: WebKit ends it with WEBKIT_LOAD_FINISHED while the view's URI may be empty.
// A load that fails before anything arrived reports nothing of its own (nothing reached the
// page); the error page shown in its place is a navigation of its own and reports "started" and
// "finished" with the failed address. A load cancelled by the next navigation reports nothing.
// A load that fails after its content started to arrive reports "finished" with its address.
// So the hook always sees started/finished in pairs, and never an empty address. An error page
// put up again for the address it already stands for (a retry that failed too) reports nothing:
// nothing the application sees has changed.
//
// A page stands in for another at that page's address, so its reload (its button) is turned
// into a load of that address, as are Ctrl+R and the tray's refresh; the same for the page of
// a page that keeps crashing. An error page of a load that may succeed later tries that load
// again by itself (RetryBackoff) and at once when the system's network changes. A page whose
// engine process has stopped answering cannot run a reload: the player's reload ends that
// process and loads the address in a new one.
#include "shell/backend/gtk/webview.h"

#include <memory>
#include <utility>
#include <vector>

#include "shell/backend/gtk/compat.h"
#include "shell/backend/gtk/load_error.h"
#include "shell/backend/gtk/native_gtk.h"
#include "shell/backend/gtk/profile.h"
#include "shell/backend/gtk/render_path_control.h"
#include "shell/common/config.h"
#include "shell/common/fatal.h"
#include "shell/policy/local_origin.h"
#include "url/url.h"

namespace velkaris::shell::gtk {
namespace {

// The dark window colour (Adwaita dark), so the first paint is not white.
constexpr GdkRGBA kDarkBackground = {0x24 / 255.0, 0x24 / 255.0, 0x24 / 255.0, 1.0};

// How long a page given a reload may take to answer before its engine process counts as hung.
// The engine's own report (is-web-process-responsive) may come sooner.
constexpr guint kAnswerWaitSeconds = 3;
// How long the network's changes must have settled before the page is tried again.
constexpr guint kNetworkSettleMs = 500;

void write_line(const std::string& text) { g_printerr("%s", program_message(text + "\n").c_str()); }

std::string tls_problems(GTlsCertificateFlags errors) {
  std::string out;
  const auto add = [&](GTlsCertificateFlags flag, const char* what) {
    if ((errors & flag) == 0) return;
    if (!out.empty()) out += ", ";
    out += what;
  };
  add(G_TLS_CERTIFICATE_UNKNOWN_CA, "signed by an unknown authority");
  add(G_TLS_CERTIFICATE_BAD_IDENTITY, "issued for another site");
  add(G_TLS_CERTIFICATE_NOT_ACTIVATED, "not valid yet");
  add(G_TLS_CERTIFICATE_EXPIRED, "expired");
  add(G_TLS_CERTIFICATE_REVOKED, "revoked");
  add(G_TLS_CERTIFICATE_INSECURE, "insecure");
  add(G_TLS_CERTIFICATE_GENERIC_ERROR, "not usable");
  return out.empty() ? "an untrusted certificate" : "a certificate " + out;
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

void PageViewList::end_web_processes() {
  for (PageView* view : views_) view->end_web_process();
}

PageView::PageView(const WindowSetup& setup, std::string label, EventSink& sink, PageViewHost host)
    : label_(std::move(label)),
      sink_(sink),
      host_(std::move(host)),
      texts_(setup.app_config != nullptr ? setup.app_config->texts : Texts{}),
      page_permissions_(setup.page_permissions != nullptr
                            ? setup.page_permissions
                            : std::make_shared<const PagePermissionPolicy>()) {
  choose_render_path_before_first_view();
  begin_web_sandbox_check();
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
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_load_failed_with_tls_errors),
                   this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed),
                   this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
  network_ = G_NETWORK_MONITOR(g_object_ref(g_network_monitor_get_default()));
  g_signal_connect(network_, "network-changed", G_CALLBACK(on_network_changed), this);
  if (host_.views != nullptr) host_.views->add(this);
}

PageView::~PageView() {
  if (host_.views != nullptr) host_.views->remove(this);
  cancel_retry();
  cancel_answer_wait();
  g_signal_handlers_disconnect_by_data(network_, this);
  g_object_unref(network_);
  bridge_.reset();
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
}

void PageView::load(const std::string& url) { webkit_web_view_load_uri(view_, url.c_str()); }

Result<void> PageView::reload(std::optional<std::string_view> script) {
  if (stand_in_shown_ != StandIn::kNone || stand_in_loading_ != StandIn::kNone) {
    load_stood_for();
    return success();
  }
  if (!webkit_web_view_get_is_web_process_responsive(view_)) {
    restart_hung_page();
    return success();
  }
  // A page stuck in a script may not be known as hung yet: it must answer a script (or be
  // replaced by the new document) in time, or its process is ended.
  reload_asked_ = true;
  if (script) {
    VELKARIS_TRY(eval(*script));
  } else {
    webkit_web_view_reload(view_);
  }
  cancel_answer_wait();
  probe_ = g_cancellable_new();
  webkit_web_view_evaluate_javascript(view_, "0", -1, nullptr, nullptr, probe_, on_probe_answered,
                                      this);
  answer_wait_source_ = g_timeout_add_seconds(kAnswerWaitSeconds, on_answer_overdue, this);
  return success();
}

void PageView::end_web_process() {
  cancel_retry();
  cancel_answer_wait();
  webkit_web_view_terminate_web_process(view_);
}

void PageView::cancel_retry() {
  if (retry_source_ != 0) g_source_remove(retry_source_);
  retry_source_ = 0;
  retry_soon_ = false;
}

void PageView::cancel_answer_wait() {
  if (answer_wait_source_ != 0) g_source_remove(answer_wait_source_);
  answer_wait_source_ = 0;
  if (probe_ != nullptr) {
    g_cancellable_cancel(probe_);
    g_object_unref(probe_);
    probe_ = nullptr;
  }
}

void PageView::on_probe_answered(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  if (JSCValue* value =
          webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
    g_object_unref(value);
  }
  // Cancelled: the wait is over, and the view may have gone with it.
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error != nullptr) g_error_free(error);
  if (cancelled) return;
  // An answer, or an error from a page that has moved on: either way its process runs.
  static_cast<PageView*>(data)->cancel_answer_wait();
}

gboolean PageView::on_answer_overdue(gpointer data) {
  auto* self = static_cast<PageView*>(data);
  self->answer_wait_source_ = 0;
  if (self->reload_asked_) self->restart_hung_page();
  return G_SOURCE_REMOVE;
}

void PageView::on_responsive_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  if (webkit_web_view_get_is_web_process_responsive(view)) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (self->reload_asked_) {
    self->restart_hung_page();
    return;
  }
  write_line("the page " + std::string(uri != nullptr ? uri : "") +
             " does not answer; a reload ends its web engine process");
}

void PageView::restart_hung_page() {
  cancel_answer_wait();
  reload_asked_ = false;
  const char* uri = webkit_web_view_get_uri(view_);
  const std::string address = uri != nullptr && *uri != '\0' ? uri : navigation_uri_;
  write_line("the page " + address +
             " does not answer: its web engine process is ended and the page loaded again");
  webkit_web_view_terminate_web_process(view_);
  webkit_web_view_load_uri(view_, address.c_str());
}

void PageView::show_stand_in(StandIn kind, const std::string& html, const std::string& address) {
  stand_in_loading_ = kind;
  stand_in_address_ = address;
  webkit_web_view_load_alternate_html(view_, html.c_str(), address.c_str(), nullptr);
}

void PageView::show_load_failure(const std::string& address, LoadFailure failure,
                                 std::string_view why) {
  cancel_retry();
  const bool again =
      (stand_in_shown_ == StandIn::kLoadFailure || stand_in_loading_ == StandIn::kLoadFailure) &&
      stand_in_address_ == address;
  failure_ = failure;
  std::string line = "the page " + address + " could not be loaded (" +
                     std::string(load_failure_name(failure)) + ": " + std::string(why) + "); ";
  if (retried_by_itself(failure)) {
    const std::chrono::seconds wait = backoff_.next();
    retry_source_ = g_timeout_add_seconds(static_cast<guint>(wait.count()), on_retry, this);
    line += "trying again in " + std::to_string(wait.count()) + " s";
  } else {
    line += "not tried again";
  }
  write_line(line);
  quiet_loading_ = again;
  show_stand_in(StandIn::kLoadFailure, load_failure_page_html(texts_, failure), address);
}

void PageView::load_stood_for() {
  cancel_retry();
  webkit_web_view_load_uri(view_, stand_in_address_.c_str());
}

gboolean PageView::on_retry(gpointer data) {
  auto* self = static_cast<PageView*>(data);
  self->retry_source_ = 0;
  self->retry_soon_ = false;
  if (self->stand_in_shown_ == StandIn::kLoadFailure ||
      self->stand_in_loading_ == StandIn::kLoadFailure) {
    self->load_stood_for();
  }
  return G_SOURCE_REMOVE;
}

void PageView::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  if (!available || self->stand_in_shown_ != StandIn::kLoadFailure ||
      !retried_by_itself(self->failure_)) {
    return;
  }
  // A network that comes up changes several times in a row (each address and route): the
  // tries they ask for become one, shortly after the last. A try made while the network was
  // down, which may take long to give up, is replaced by it.
  if (self->retry_source_ == 0 || !self->retry_soon_) {
    write_line("the network has changed: trying " + self->stand_in_address_ + " again");
  }
  self->cancel_retry();
  self->retry_soon_ = true;
  self->retry_source_ = g_timeout_add(kNetworkSettleMs, on_retry, self);
}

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
      self->stand_in_shown_ = self->stand_in_loading_;
      self->stand_in_loading_ = StandIn::kNone;
      self->quiet_navigation_ = self->quiet_loading_;
      self->quiet_loading_ = false;
      if (self->stand_in_shown_ == StandIn::kNone) {
        // A page of its own: what stood in for it, and its retries, are over.
        self->cancel_retry();
        self->backoff_.reset();
      }
      self->reload_asked_ = false;
      self->cancel_answer_wait();
      self->committed_ = true;
      if (uri != nullptr && *uri != '\0') self->navigation_uri_ = uri;
      if (!self->quiet_navigation_) self->report(PageLoadStage::kStarted);
      break;
    case WEBKIT_LOAD_FINISHED:
      if (!self->committed_) break;
      self->committed_ = false;
      if (uri != nullptr && *uri != '\0') self->navigation_uri_ = uri;
      if (!self->quiet_navigation_) self->report(PageLoadStage::kFinished);
      self->quiet_navigation_ = false;
      break;
  }
}

gboolean PageView::on_load_failed(WebKitWebView*, WebKitLoadEvent load_event, gchar* failing_uri,
                                  GError* error, gpointer data) {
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
  // Our own error page instead of WebKit's white one; it loads as a navigation of its own.
  const LoadFailure failure =
      classify_load_error(error, g_network_monitor_get_network_available(self->network_));
  self->show_load_failure(failing_uri != nullptr ? failing_uri : "", failure,
                          error != nullptr ? error->message : "");
  return TRUE;
}

gboolean PageView::on_load_failed_with_tls_errors(WebKitWebView*, gchar* failing_uri,
                                                  GTlsCertificate*, GTlsCertificateFlags errors,
                                                  gpointer data) {
  auto* self = static_cast<PageView*>(data);
  // Handled: no exception is ever made for the certificate, and the page says why it stops.
  self->show_load_failure(failing_uri != nullptr ? failing_uri : "", LoadFailure::kNotSecure,
                          "the site showed " + tls_problems(errors));
  return TRUE;
}

gboolean PageView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    self->handle_new_window(webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
      self->stand_in_shown_ == StandIn::kNone) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_RELOAD) {
    return FALSE;
  }
  // Reloading a stand-in page (its button) means the page it stands for: WebKit would show the
  // stand-in again.
  webkit_policy_decision_ignore(decision);
  self->load_stood_for();
  return TRUE;
}

GtkWidget* PageView::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  static_cast<PageView*>(data)->handle_new_window(action);
  // Never an engine window of its own: what a page opens goes to the browser or nowhere.
  return nullptr;
}

void PageView::handle_new_window(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* target = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  // WebKitGTK names no frame that asked: the engine's referrer, which it works out from the
  // asking document's own address and which a page can shorten but never point elsewhere,
  // stands for it. A document that sends none counts as another origin's.
  SoupMessageHeaders* headers =
      request != nullptr ? webkit_uri_request_get_http_headers(request) : nullptr;
  const char* referrer =
      headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  const char* page = webkit_web_view_get_uri(view_);
  const NewWindowRequest asked{
      .target_url = target != nullptr ? target : "",
      .requesting_url = referrer != nullptr ? referrer : "",
      .top_level_url = page != nullptr ? page : "",
      .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
  };
  std::string line = "a window for " + std::string(asked.target_url) + " asked by " +
                     (referrer != nullptr ? std::string(referrer) : "an unnamed document") +
                     (asked.user_gesture ? " on a click" : " without a click") + ": ";
  if (!page_permissions_->opens_in_browser(asked, bridge::kCustomSchemeLocalOrigin)) {
    write_line(line + "refused");
    return;
  }
  // The parser's serialisation: no spaces, no leading "-" a launcher could take for an option.
  const std::optional<url::Url> address = url::Url::parse(asked.target_url);
  if (!address || !host_.open_in_browser) {
    write_line(line + "refused");
    return;
  }
  const Result<void> opened = host_.open_in_browser(address->href());
  write_line(line + (opened ? "opened in the browser"
                            : "the browser did not start: " + opened.error().message));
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
    self->show_stand_in(StandIn::kCrash, crash_page_html(self->texts_), address);
  }
}

}  // namespace velkaris::shell::gtk
