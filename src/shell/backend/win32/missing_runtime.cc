#include "shell/backend/win32/missing_runtime.h"

#include <string>

#include "shell/backend/win32/dialogs.h"
#include "shell/backend/win32/launch.h"
#include "shell/common/fatal.h"

namespace velkaris::shell::win32 {
namespace {

// Microsoft's link to the Evergreen runtime's bootstrapper, the small installer that fetches the
// runtime for the player's Windows and architecture: one click, where the runtime's developer
// page would leave the player to choose among its downloads.
constexpr std::string_view kDownloadPage = "https://go.microsoft.com/fwlink/p/?LinkId=2124703";

}  // namespace

void end_for_runtime_failure(const RuntimeFailure& failure, const AppConfig& app,
                             MessageLoop& loop) {
  const RuntimeFailureText words = describe_runtime_failure(failure, app.texts.runtime_failure);
  TaskDialogSpec spec;
  spec.title = app.product_name;
  spec.instruction = words.instruction;
  spec.text = words.text;
  spec.icon = DialogIcon::kError;
  const std::string& quit = app.texts.quit_button;
  spec.buttons = words.offers_download
                     ? std::vector<std::string>{app.texts.runtime_failure.download_button, quit}
                     : std::vector<std::string>{quit};
  Result<int> answer = run_task_dialog(spec, loop);
  if (words.offers_download && answer && *answer == 0) (void)open_in_browser(kDownloadPage);
  fatal_platform("Failed to setup app: " + failure.reason);
}

}  // namespace velkaris::shell::win32
