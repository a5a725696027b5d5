// The game window's web view: profile, page scripts, page-load notifications, scripts, mute.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/backend/backend.h"
#include "shell/backend/gtk/page_bridge.h"
#include "shell/common/texts.h"
#include "shell/policy/page_permissions.h"
#include "shell/support/crash_recovery.h"

namespace velkaris::shell::gtk {

class PageView {
 public:
  // Creates the view (not yet loading); notifications go to `sink` under `label`.
  PageView(const WindowSetup& setup, std::string label, EventSink& sink);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  WebKitWebView* view() const { return view_; }

  void load(const std::string& url);
  void reload();
  Result<void> eval(std::string_view script);
  Result<std::string> url() const;
  Result<void> with_native(const std::function<void(NativeWebView&)>& function);
  // The developer tools of the page, open or closed.
  void toggle_devtools();

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent load_event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent load_event,
                                 gchar* failing_uri, GError* error, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                        gpointer self);
  void report(PageLoadStage stage);

  std::string label_;
  EventSink& sink_;
  const Texts texts_;  // of its error and crash pages
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<PageBridge> bridge_;
  std::shared_ptr<const PagePermissionPolicy> page_permissions_;
  bool devtools_open_ = false;
  CrashRecovery crash_recovery_;
  // The message page of a page that kept crashing: loading, then shown in the page's place.
  bool crash_page_loading_ = false;
  bool crash_page_shown_ = false;
  // The navigation in flight: whether its content has started to arrive, and its address.
  bool committed_ = false;
  std::string navigation_uri_;
};

}  // namespace velkaris::shell::gtk
