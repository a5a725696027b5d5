// Finds the WebView2 engine and the settings it starts with. A WebView2Loader.dll beside the
// program is used when present; otherwise the client loads the engine itself: a folder that an
// administrator's policy or the environment names (a fixed-version runtime), or else the newest
// channel's Evergreen runtime that EdgeUpdate recorded, machine-wide before per-user. Runtimes
// too old for the client are passed over before anything is created. The engine DLL, once
// loaded, stays loaded for the life of the process.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <variant>

#include "shell/win32/webview2_api.h"
#include "shell/win32/webview2_runtime_rules.h"

namespace velkaris::shell::win32 {

class WebView2Engine {
 public:
  using LoaderExport = wv2::CreateEnvironmentWithOptions;
  using EngineExport = HRESULT(STDAPICALLTYPE*)(bool, int runtime_type, LPCWSTR user_data_folder,
                                                wv2::Unknown* options, wv2::Handler* completed);

  static WebView2Engine from_loader(LoaderExport create) { return WebView2Engine(create); }
  // `imposed_user_data_folder`: what an administrator's policy or the environment sets in
  // place of the program's own profile folder (a loader beside the program applies it itself).
  static WebView2Engine from_engine(EngineExport create, int runtime_type,
                                    std::wstring imposed_user_data_folder) {
    return WebView2Engine(create, runtime_type, std::move(imposed_user_data_folder));
  }

  // The profile folder the engine will use given the program's own (empty: the default).
  std::wstring user_data_folder(const std::wstring& own) const;

  // Starts creating an environment on user_data_folder(own); `completed` gets it, or the
  // failure.
  HRESULT create_environment(const std::wstring& own, wv2::Handler* completed) const;

 private:
  explicit WebView2Engine(LoaderExport create) : loader_(create) {}
  WebView2Engine(EngineExport create, int runtime_type, std::wstring imposed)
      : engine_(create), runtime_type_(runtime_type), imposed_(std::move(imposed)) {}

  LoaderExport loader_ = nullptr;
  EngineExport engine_ = nullptr;
  int runtime_type_ = 0;
  std::wstring imposed_;
};

std::variant<WebView2Engine, RuntimeFailure> find_webview2_engine();

}  // namespace velkaris::shell::win32
