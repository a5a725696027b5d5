// The game window's web view: profile, page scripts, page-load notifications, scripts, mute,
// and what it puts in a page's place when the page fails: a page of its own for a load that
// failed (tried again by itself) and for a page that keeps crashing, and a fresh engine process
// for a page that has hung.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/backend/backend.h"
#include "shell/backend/gtk/page_bridge.h"
#include "shell/common/texts.h"
#include "shell/policy/page_permissions.h"
#include "shell/support/crash_recovery.h"
#include "shell/support/load_failure.h"

namespace velkaris::shell::gtk {

class PageView;

// The page views alive now, so that the program's end reaches every one of them.
class PageViewList {
 public:
  void add(PageView* view) { views_.push_back(view); }
  void remove(PageView* view) { std::erase(views_, view); }
  // Ends every view's web engine process at once: one that is stuck in a script would
  // otherwise spin on for seconds after the program has gone, until the engine's own watchdog
  // ends it.
  void end_web_processes();

 private:
  std::vector<PageView*> views_;
};

// What a page view needs of the backend beside its event sink.
struct PageViewHost {
  // Opens an address in the player's browser (the desktop's default handler).
  std::function<Result<void>(std::string_view address)> open_in_browser;
  PageViewList* views = nullptr;  // where the view registers while it lives
};

class PageView {
 public:
  // Creates the view (not yet loading); notifications go to `sink` under `label`.
  PageView(const WindowSetup& setup, std::string label, EventSink& sink, PageViewHost host);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  WebKitWebView* view() const { return view_; }

  void load(const std::string& url);
  // The player's reload: the application's `script` run in the page (the tray's refresh), or the
  // engine's reload (Ctrl+R, no script). In their place, the address a stand-in page stands
  // for, and a hung page in a new engine process.
  Result<void> reload(std::optional<std::string_view> script);
  Result<void> eval(std::string_view script);
  Result<std::string> url() const;
  Result<void> with_native(const std::function<void(NativeWebView&)>& function);
  // The developer tools of the page, open or closed.
  void toggle_devtools();
  void end_web_process();

 private:
  // The page the view shows in place of another.
  enum class StandIn { kNone, kCrash, kLoadFailure };

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent load_event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent load_event,
                                 gchar* failing_uri, GError* error, gpointer self);
  static gboolean on_load_failed_with_tls_errors(WebKitWebView* view, gchar* failing_uri,
                                                 GTlsCertificate* certificate,
                                                 GTlsCertificateFlags errors, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_responsive_changed(WebKitWebView* view, GParamSpec* property, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                        gpointer self);
  static void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);
  static gboolean on_retry(gpointer self);
  static gboolean on_answer_overdue(gpointer self);
  static void on_probe_answered(GObject* view, GAsyncResult* result, gpointer self);

  void report(PageLoadStage stage);
  void show_stand_in(StandIn kind, const std::string& html, const std::string& address);
  void show_load_failure(const std::string& address, LoadFailure failure, std::string_view why);
  // Loads the address the stand-in page stands for.
  void load_stood_for();
  // Ends the page's engine process, which no longer answers, and loads its address anew.
  void restart_hung_page();
  // Whether a page asking for a window of its own gets its address opened in the browser.
  void handle_new_window(WebKitNavigationAction* action);
  void cancel_retry();
  void cancel_answer_wait();

  std::string label_;
  EventSink& sink_;
  PageViewHost host_;
  const Texts texts_;  // of its error and crash pages
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<PageBridge> bridge_;
  std::shared_ptr<const PagePermissionPolicy> page_permissions_;
  bool devtools_open_ = false;
  CrashRecovery crash_recovery_;
  GNetworkMonitor* network_ = nullptr;

  // The stand-in page loading, then the one shown (until the next document), the address it
  // stands for, and whether its navigation reports nothing: a failed retry of the address the
  // error page stands for already changes nothing the application would see.
  StandIn stand_in_loading_ = StandIn::kNone;
  StandIn stand_in_shown_ = StandIn::kNone;
  std::string stand_in_address_;
  bool quiet_loading_ = false;
  bool quiet_navigation_ = false;
  LoadFailure failure_ = LoadFailure::kFailed;
  RetryBackoff backoff_;
  guint retry_source_ = 0;
  bool retry_soon_ = false;  // the retry due is the one a change of the network asked for

  // A reload the player asked for on a page that may have hung: answered by the page (or a new
  // document) within kAnswerWait, or the page's engine process is ended.
  bool reload_asked_ = false;
  guint answer_wait_source_ = 0;
  GCancellable* probe_ = nullptr;

  // The navigation in flight: whether its content has started to arrive, and its address.
  bool committed_ = false;
  std::string navigation_uri_;
};

}  // namespace velkaris::shell::gtk
