#include "shell/crash_recovery.h"

namespace velkaris::shell {

CrashRecovery::Action CrashRecovery::on_crash(Clock::time_point now) {
  while (!crashes_.empty() && now - crashes_.front() >= kWindow) crashes_.pop_front();
  crashes_.push_back(now);
  return static_cast<int>(crashes_.size()) >= kMaxCrashes ? Action::kShowMessage : Action::kReload;
}

std::string_view crash_page_html() {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><style>"
         "html{background:#242424;color:#ddd;font-family:sans-serif}"
         "body{margin:3em}button{font-size:1em;padding:.4em 1.2em}</style></head>"
         "<body><p>页面多次意外退出，已停止自动重新加载。</p>"
         "<button id=\"reload\" onclick=\"location.reload()\">重新加载</button></body></html>";
}

}  // namespace velkaris::shell
