#include "shell/win32/missing_runtime.h"

#include <string>

#include "shell/fatal.h"
#include "shell/win32/dialogs.h"
#include "shell/win32/launch.h"

namespace velkaris::shell::win32 {
namespace {

constexpr std::string_view kDownloadPage =
    "https://developer.microsoft.com/microsoft-edge/webview2/";

}  // namespace

void end_for_runtime_failure(const RuntimeFailure& failure, MessageLoop& loop) {
  const RuntimeFailureText words = describe_runtime_failure(failure);
  TaskDialogSpec spec;
  spec.title = "Velkaris";
  spec.instruction = words.instruction;
  spec.text = words.text;
  spec.icon = DialogIcon::kError;
  spec.buttons = words.offers_download ? std::vector<std::string>{"打开下载页面", "退出"}
                                       : std::vector<std::string>{"退出"};
  Result<int> answer = run_task_dialog(spec, loop);
  if (words.offers_download && answer && *answer == 0) (void)open_in_browser(kDownloadPage);
  fatal_platform("Failed to setup app: " + failure.reason);
}

}  // namespace velkaris::shell::win32
