// What pages may get from the web engine itself — the camera, the location, pointer lock,
// autoplayed sound and the rest of the web platform's permissions — as opposed to what they may
// call on the host bridge (bridge/permissions.h).
//
// The application gives a table when it is assembled; the shell compiles it once. A backend
// maps each request its engine raises to the kinds below and asks allows(): the answer is
// final, never a prompt. Three classes of page are told apart: the application's site (a URL
// pattern the application supplies), the local origin, and everything else. The table has no
// column for everything else: nothing is ever granted to another origin's page or frame, nor to
// any frame inside a page of another origin.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "shell/common/result.h"
#include "shell/policy/local_origin.h"
#include "urlpattern/url_pattern.h"

namespace velkaris::shell {

// The union of what the engines ask about. Full screen is not among them: neither WebKitGTK
// nor WebView2 asks before a page's element goes full screen (the window follows it on its
// own). kUnknown stands for a request the backend cannot name; it is always denied and has no
// row in a table.
enum class PagePermission {
  kPointerLock,
  kAutoplay,
  kCamera,
  kMicrophone,
  kScreenCapture,
  kGeolocation,
  kNotifications,
  kClipboardRead,
  kDeviceInfo,
  kStorageAccess,
  kPersistentStorage,
  kMediaKeySystem,
  kMidiSysex,
  kSensors,
  kFileAccess,
  kLocalFonts,
  kAutomaticDownloads,
  kWindowManagement,
  kUnknown,
};

// Every kind a table must decide, in declaration order (kUnknown excepted).
inline constexpr std::size_t kPagePermissionCount =
    static_cast<std::size_t>(PagePermission::kUnknown);

// "pointer-lock", "camera", …: for messages, logs and test names.
std::string_view page_permission_name(PagePermission permission);

// One row of a table: what the site's pages and the local pages get of one kind.
struct PagePermissionEntry {
  PagePermission permission;
  bool site = false;
  bool local = false;
};

// A request as the backend saw it. Both addresses are whatever the engine names: a document's
// URL or an origin's serialisation ("https://host:port"); empty when the engine names none.
struct PagePermissionRequest {
  PagePermission permission = PagePermission::kUnknown;
  std::string_view requesting_url;  // the document or origin that asked
  std::string_view top_level_url;   // the page the web view shows
};

// A page's request for a window of its own (window.open, a link with target="_blank").
struct NewWindowRequest {
  std::string_view target_url;      // the address the new window would show
  std::string_view requesting_url;  // the document that asked
  std::string_view top_level_url;   // the page the web view shows
  bool user_gesture = false;        // the engine saw a click or key press behind it
};

class PagePermissionPolicy {
 public:
  // Denies everything: what a context without a table gets.
  PagePermissionPolicy() = default;

  // A table must decide every kind exactly once and have no row for kUnknown; the site's
  // pattern is compiled with the scope defaults, as the bridge's remote grants are. An error
  // names the kind or the pattern at fault.
  static Result<PagePermissionPolicy> compile(std::span<const PagePermissionEntry> table,
                                              std::string_view site_url_pattern);

  // Granted when the requesting document's class has the kind in the table and the page around
  // it is the site's or a local one. An address that does not parse is another origin's.
  bool allows(const PagePermissionRequest& request, const bridge::LocalOrigin& local_origin) const;

  // Whether a request for a new window hands its address to the player's browser. The engine
  // never opens a window of its own, outside the application's windows, hotkeys and tray: an
  // http(s) address that the player's click or key press asked for, in a site or local
  // document inside a site or local page, goes to the browser; everything else is refused.
  bool opens_in_browser(const NewWindowRequest& request,
                        const bridge::LocalOrigin& local_origin) const;

 private:
  enum class PageClass { kSite, kLocal, kOther };
  PageClass classify(std::string_view url, const bridge::LocalOrigin& local_origin) const;

  std::optional<urlpattern::UrlPattern> site_;
  std::array<bool, kPagePermissionCount> site_grants_{};
  std::array<bool, kPagePermissionCount> local_grants_{};
};

}  // namespace velkaris::shell
