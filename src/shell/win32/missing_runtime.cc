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

void end_for_missing_runtime(std::string_view reason, MessageLoop& loop) {
  TaskDialogSpec spec;
  spec.title = "Velkaris";
  spec.instruction = "需要安装 Microsoft Edge WebView2 运行时";
  spec.text =
      "Velkaris 使用 Microsoft Edge WebView2 运行时显示游戏，但在这台电脑上无法使用它。\n"
      "请从下载页面安装“常青版” WebView2 运行时，然后重新启动 Velkaris。\n\n"
      "原因：" +
      std::string(reason);
  spec.icon = DialogIcon::kError;
  spec.buttons = {"打开下载页面", "退出"};
  Result<int> answer = run_task_dialog(spec, loop);
  if (answer && *answer == 0) (void)open_in_browser(kDownloadPage);
  fatal_platform("Failed to setup app: " + std::string(reason));
}

}  // namespace velkaris::shell::win32
