// The Windows backend, made for the program that runs it.
#pragma once

#include <memory>

#include "shell/backend/backend.h"

namespace velkaris::shell::win32 {

// The game's backend: its windows hold WebView2 pages.
std::unique_ptr<Backend> make_webview2_backend();

// The same backend with the stand-in page in place of WebView2, for the smoke-test program
// only: no WebView2 runtime can be had where those tests run.
std::unique_ptr<Backend> make_stand_in_backend();

}  // namespace velkaris::shell::win32
