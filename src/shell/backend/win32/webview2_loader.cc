#include "shell/backend/win32/webview2_loader.h"

#include <utility>
#include <vector>

#include "shell/common/fatal.h"
#include "shell/support/windows_text.h"

namespace velkaris::shell::win32 {
namespace {

constexpr wchar_t kPolicyRoot[] = L"Software\\Policies\\Microsoft\\Edge\\WebView2\\";
constexpr wchar_t kClientState[] = L"Software\\Microsoft\\EdgeUpdate\\ClientState\\";
constexpr int kInstalledRuntime = 0;
constexpr int kFixedVersionRuntime = 1;

#if defined(__aarch64__) || defined(_M_ARM64)
constexpr wchar_t kEngineDll[] = L"\\EBWebView\\arm64\\EmbeddedBrowserWebView.dll";
#elif defined(__x86_64__) || defined(_M_X64)
constexpr wchar_t kEngineDll[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
#else
constexpr wchar_t kEngineDll[] = L"\\EBWebView\\x86\\EmbeddedBrowserWebView.dll";
#endif

std::wstring program_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring folder_of(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::optional<std::wstring> environment_value(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  if (value.find_first_not_of(L" \t") == std::wstring::npos) return std::nullopt;
  return value;
}

// %VARIABLE% references replaced by their values, as a REG_EXPAND_SZ value means them.
std::optional<std::wstring> expanded(const std::wstring& text) {
  const DWORD size = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring out(size, L'\0');
  const DWORD written = ExpandEnvironmentStringsW(text.c_str(), out.data(), size);
  if (written == 0 || written > size) return std::nullopt;
  out.resize(written - 1);
  return out;
}

// A string (or, for settings, a number) value; anything unreadable counts as absent.
std::optional<std::wstring> registry_value(HKEY root, const std::wstring& key, const wchar_t* name,
                                           REGSAM view) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::wstring> value;
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegQueryValueExW(opened, name, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS) {
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && bytes <= 64 * 1024) {
      std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
      DWORD read = bytes;
      if (RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                           &read) == ERROR_SUCCESS) {
        value = registry_string(buffer, read);
        if (value && type == REG_EXPAND_SZ) value = expanded(*value);
      }
    } else if (type == REG_DWORD && bytes == sizeof(DWORD)) {
      DWORD number = 0;
      DWORD read = sizeof number;
      if (RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &read) ==
          ERROR_SUCCESS) {
        value = std::to_wstring(number);
      }
    }
  }
  RegCloseKey(opened);
  return value;
}

// A setting an administrator made for this program (by its file name) or for every program
// ("*"), machine-wide before per-user; else the environment variable of the same purpose.
std::optional<std::wstring> setting(const wchar_t* policy, const wchar_t* variable,
                                    const std::wstring& program_name) {
  const std::wstring key = std::wstring(kPolicyRoot) + policy;
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    for (const std::wstring& name : {program_name, std::wstring(L"*")}) {
      if (auto value = registry_value(root, key, name.c_str(), 0)) return value;
    }
  }
  return environment_value(variable);
}

std::wstring absolute(const std::wstring& folder, const std::wstring& program_folder) {
  const bool rooted =
      folder.size() >= 2 && (folder[1] == L':' || (folder[0] == L'\\' && folder[1] == L'\\'));
  return rooted ? folder : program_folder + folder;
}

struct Search {
  std::vector<std::string> skipped;  // why each runtime found was not used
  bool found_too_old = false;
};

// Loads the engine of the runtime in `folder`; what is wrong with it goes to `search`.
std::optional<WebView2Engine::EngineExport> load_engine(const std::wstring& folder,
                                                        Search& search) {
  if (auto version = version_of_runtime_folder(folder);
      version && *version < kOldestUsableRuntime) {
    search.found_too_old = true;
    search.skipped.push_back(narrow(folder) + " is version " + to_string(*version) +
                             ", older than " + to_string(kOldestUsableRuntime));
    return std::nullopt;
  }
  std::wstring path = folder;
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  path += kEngineDll;
  // Never freed: the engine keeps threads and callbacks of its own for the whole process.
  HMODULE engine = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (engine == nullptr) {
    search.skipped.push_back(narrow(path) + " cannot be loaded (error " +
                             std::to_string(GetLastError()) + ")");
    return std::nullopt;
  }
  auto create = reinterpret_cast<WebView2Engine::EngineExport>(reinterpret_cast<void*>(
      GetProcAddress(engine, "CreateWebViewEnvironmentWithOptionsInternal")));
  if (create == nullptr) {
    search.skipped.push_back(narrow(path) + " has no CreateWebViewEnvironmentWithOptionsInternal");
    return std::nullopt;
  }
  return create;
}

RuntimeFailure failure_of(const Search& search, std::string what) {
  RuntimeFailure failure;
  failure.kind =
      search.found_too_old ? RuntimeFailureKind::kTooOld : RuntimeFailureKind::kNotInstalled;
  failure.hresult = static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  failure.reason =
      search.found_too_old ? "the installed WebView2 runtime is too old" : std::move(what);
  for (const std::string& skipped : search.skipped) failure.reason += "; " + skipped;
  return failure;
}

// The settings as Microsoft documents them: an administrator's policy for this program, then
// one for every program, then the environment variable.
EngineSettings read_settings(const std::wstring& program_name, const std::wstring& program_folder) {
  EngineSettings settings;
  if (auto folder = setting(L"UserDataFolder", L"WEBVIEW2_USER_DATA_FOLDER", program_name)) {
    settings.imposed_user_data_folder = absolute(*folder, program_folder);
  }
  if (auto fixed = setting(L"BrowserExecutableFolder", L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
                           program_name)) {
    settings.browser_folder = absolute(*fixed, program_folder);
  }
  // The variable only: Microsoft's loader appends the AdditionalBrowserArguments policy to what
  // it is given, which would then repeat it.
  if (auto arguments = environment_value(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS")) {
    settings.options.additional_browser_arguments = *arguments;
  }
  // Two settings ask for the least stable channel first: the older ReleaseChannelPreference and
  // its successor ChannelSearchKind, both "1" for it.
  for (auto [policy, variable] :
       {std::pair{L"ReleaseChannelPreference", L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE"},
        std::pair{L"ChannelSearchKind", L"WEBVIEW2_CHANNEL_SEARCH_KIND"}}) {
    const auto value = setting(policy, variable, program_name);
    settings.options.least_stable_channel_first =
        settings.options.least_stable_channel_first || (value && asks_for_preview_first(*value));
  }
  return settings;
}

}  // namespace

std::wstring WebView2Engine::user_data_folder(const std::wstring& own) const {
  return settings_.imposed_user_data_folder.empty() ? own : settings_.imposed_user_data_folder;
}

HRESULT WebView2Engine::create_environment(
    const std::wstring& own,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) const {
  // Kept for as long as the engine may still read it: Microsoft's loader can start the
  // runtime's engine after this call has returned.
  user_data_folder_ = user_data_folder(own);
  const std::wstring& folder = user_data_folder_;
  const wchar_t* user_data = folder.empty() ? nullptr : folder.c_str();
  // An options object only where the settings ask for something it alone carries; otherwise
  // none, as the engine's defaults are what the client wants. (Its one engine setting, the dark
  // background, goes through WEBVIEW2_DEFAULT_BACKGROUND_COLOR: see profile.cc.) The same
  // object goes to the runtime's engine on either path, as Microsoft's loader passes on the one
  // it is given.
  Ref<ICoreWebView2EnvironmentOptions> options;
  if (settings_.options.any()) options = make_environment_options(settings_.options);
  if (loader_ != nullptr) {
    // The folders as parameters: the loader applies the policies over them itself, but not the
    // environment variables.
    const wchar_t* browser_folder =
        settings_.browser_folder.empty() ? nullptr : settings_.browser_folder.c_str();
    return loader_(browser_folder, user_data, options.get(), completed);
  }
  return engine_(true, runtime_type_, user_data, options.get(), completed);
}

std::variant<WebView2Engine, RuntimeFailure> find_webview2_engine() {
  const std::wstring program = program_path();
  const std::wstring program_folder = folder_of(program);
  const std::wstring program_name = program.substr(program_folder.size());
  EngineSettings settings = read_settings(program_name, program_folder);

  // Microsoft's loader, by its full path in the program's own folder and nowhere else (never
  // the current folder or PATH, where another program could have put a DLL of that name); what
  // it imports comes from that folder or from Windows' own.
  const std::wstring loader_path = program_folder + L"WebView2Loader.dll";
  std::string without_loader;
  if (HMODULE loader =
          LoadLibraryExW(loader_path.c_str(), nullptr,
                         LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    if (auto create = reinterpret_cast<WebView2Engine::LoaderExport>(reinterpret_cast<void*>(
            GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")))) {
      write_standard_error(
          program_message("starting the WebView2 engine through Microsoft's loader (" +
                          narrow(loader_path) + ")\n"));
      return WebView2Engine::from_loader(create, std::move(settings));
    }
    without_loader = narrow(loader_path) + " has no CreateCoreWebView2EnvironmentWithOptions";
  } else if (const DWORD error = GetLastError(); error == ERROR_MOD_NOT_FOUND) {
    without_loader = "there is no " + narrow(loader_path);
  } else {
    without_loader =
        narrow(loader_path) + " cannot be loaded (error " + std::to_string(error) + ")";
  }
  write_standard_error(
      program_message(without_loader + "; the client looks for the WebView2 runtime itself\n"));
  const auto started_without_loader = [](const std::wstring& engine_folder) {
    write_standard_error(program_message("starting the WebView2 engine of the runtime found in " +
                                         narrow(engine_folder) + "\n"));
  };

  Search search;
  if (!settings.browser_folder.empty()) {
    const std::wstring folder = settings.browser_folder;
    if (auto create = load_engine(folder, search)) {
      started_without_loader(folder);
      return WebView2Engine::from_engine(*create, kFixedVersionRuntime, std::move(settings));
    }
    return failure_of(search,
                      "no WebView2 runtime in the folder set for it (" + narrow(folder) + ")");
  }

  for (const RuntimeChannel& channel :
       channel_search_order(settings.options.least_stable_channel_first)) {
    const std::wstring key = kClientState + std::wstring(channel.client_id);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      auto folder = registry_value(root, key, L"EBWebView", KEY_WOW64_32KEY);
      if (!folder) continue;
      if (!version_of_runtime_folder(*folder)) {
        search.skipped.push_back(std::string(channel.name) + " runtime folder \"" +
                                 narrow(*folder) + "\" does not end in a version");
        continue;
      }
      if (auto create = load_engine(*folder, search)) {
        started_without_loader(*folder);
        return WebView2Engine::from_engine(*create, kInstalledRuntime, std::move(settings));
      }
    }
  }
  return failure_of(search, "no WebView2 runtime is installed");
}

}  // namespace velkaris::shell::win32
