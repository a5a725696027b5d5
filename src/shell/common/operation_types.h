// What the backend reports and takes for the host operations that pages call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/common/config.h"
#include "shell/common/geometry.h"
#include "shell/common/result.h"

namespace velkaris::shell {

// A window as the window-reading operations see it, read in one go: what it is now. What the
// application asked it to allow (resizable, …) is the runtime's (window_flags.h).
struct WindowInfo {
  PhysicalPosition inner_position;
  PhysicalPosition outer_position;
  PhysicalSize inner_size;
  PhysicalSize outer_size;
  double scale_factor = 1.0;
  Theme theme = Theme::kLight;  // the theme in effect, never kSystem
  std::string title;
  bool focused = false;
  bool fullscreen = false;
  bool maximized = false;
  bool minimized = false;
  bool visible = false;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct FileDialog {
  enum class Kind { kOpen, kSave };
  Kind kind = Kind::kOpen;
  std::string title;
  std::optional<std::string> default_path;
  bool multiple = false;   // open only
  bool directory = false;  // open only: choose folders instead of files
  std::vector<FileFilter> filters;
};

// A button on a notification. A click on the notification itself is the action "default",
// which every notification has without listing it.
struct NotificationAction {
  std::string id;
  std::string label;
};

struct Notification {
  std::string title;
  std::optional<std::string> body;
  std::optional<std::string> icon;  // an icon name of the desktop theme, or a file path
  // Shown as buttons where the desktop has them; elsewhere left out.
  std::vector<NotificationAction> actions;
};

// The base folders the path operations resolve against.
enum class BaseDirectory {
  kAudio,
  kCache,
  kConfig,
  kData,
  kDesktop,
  kDocument,
  kDownload,
  kHome,
  kLocalData,
  kPicture,
  kPublic,
  kRuntime,
  kTemp,
  kTemplate,
  kVideo,
};

// What the local origin answers for one request.
struct LocalResponse {
  int status = 404;
  std::string content_type;
  std::string body;
};

// The error of an operation a backend does not offer.
inline Error not_supported(std::string_view what) {
  return make_error(std::string(what) + " is not supported on this platform");
}

}  // namespace velkaris::shell
