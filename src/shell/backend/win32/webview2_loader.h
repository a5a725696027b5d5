// Finds the WebView2 engine and the settings it starts with. Microsoft's WebView2Loader.dll,
// which the installer puts beside the program, comes first: it is the entry point Microsoft
// documents, and it finds the runtime itself (the Evergreen runtime, or what a policy or the
// WEBVIEW2_* environment variables name). Only where that DLL is missing or refuses to load does
// the client find the runtime itself, by the same rules: a folder that an administrator's
// policy or the environment names (a fixed-version runtime), or else the newest channel's
// Evergreen runtime that EdgeUpdate recorded, machine-wide before per-user, passing over
// runtimes too old for the client. A DLL once loaded stays loaded for the life of the process.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <variant>

#include "shell/backend/win32/environment_options.h"
#include "shell/backend/win32/webview2.h"
#include "shell/backend/win32/webview2_runtime_rules.h"

namespace velkaris::shell::win32 {

// What the engine is started with besides the profile folder, read from an administrator's
// policies and the WEBVIEW2_* environment variables.
struct EngineSettings {
  // A fixed-version runtime's folder (BrowserExecutableFolder); empty: an installed runtime.
  std::wstring browser_folder;
  // What replaces the program's own profile folder (UserDataFolder); empty: nothing.
  std::wstring imposed_user_data_folder;
  EngineOptions options;
};

class WebView2Engine {
 public:
  using LoaderExport = decltype(&CreateCoreWebView2EnvironmentWithOptions);
  // The runtime's own entry point (CreateWebViewEnvironmentWithOptionsInternal in
  // EmbeddedBrowserWebView.dll), which Microsoft's loader calls once it has found a runtime.
  // Microsoft does not document it: its parameters are those the loader passes, as the Windows
  // smoke tests measure them (a stand-in runtime records what Microsoft's loader passes it, and
  // what this fallback passes, and the two must agree).
  using EngineExport = HRESULT(STDAPICALLTYPE*)(
      bool check_running_instance, int runtime_type, LPCWSTR user_data_folder,
      ICoreWebView2EnvironmentOptions* options,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed);

  static WebView2Engine from_loader(LoaderExport create, EngineSettings settings) {
    WebView2Engine engine(std::move(settings));
    engine.loader_ = create;
    return engine;
  }
  static WebView2Engine from_engine(EngineExport create, int runtime_type,
                                    EngineSettings settings) {
    WebView2Engine engine(std::move(settings));
    engine.engine_ = create;
    engine.runtime_type_ = runtime_type;
    return engine;
  }

  // The profile folder the engine will use given the program's own (empty: the default).
  std::wstring user_data_folder(const std::wstring& own) const;

  // Starts creating an environment on user_data_folder(own); `completed` gets it, or the
  // failure.
  HRESULT create_environment(
      const std::wstring& own,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) const;

 private:
  explicit WebView2Engine(EngineSettings settings) : settings_(std::move(settings)) {}

  EngineSettings settings_;
  mutable std::wstring user_data_folder_;
  LoaderExport loader_ = nullptr;
  EngineExport engine_ = nullptr;
  int runtime_type_ = 0;
};

// Says on standard error which way the engine is started: through Microsoft's loader, or
// through the runtime found by the client (and why the loader was not used).
std::variant<WebView2Engine, RuntimeFailure> find_webview2_engine();

}  // namespace velkaris::shell::win32
