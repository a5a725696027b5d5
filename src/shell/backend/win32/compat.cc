/*
 * Finds newer Windows functions at run time, so that the program still loads on systems without
 * them. find() returns null for a missing module or export, and its callers then turn to an older
 * function or do nothing. The DPI queries and the title bar code keep their lookup in a static
 * variable, so it is made once.
 */
#include "shell/backend/win32/compat.h"

namespace velkaris::shell::win32 {
namespace {

template <class Function>
Function find(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  // Modules loaded here are not freed, which keeps the returned function pointers valid. The flag
  // limits the search to the system directory.
  if (handle == nullptr) handle = LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (handle == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

constexpr UINT kDefaultDpi = 96;

}  // namespace

void enable_per_monitor_dpi_awareness() {
  using GetAwareness = HRESULT(WINAPI*)(HANDLE, int*);
  if (auto get = find<GetAwareness>(L"shcore.dll", "GetProcessDpiAwareness")) {
    int awareness = 0;
    // PROCESS_PER_MONITOR_DPI_AWARE, v1 or v2: the manifest did it, and it cannot change now.
    if (SUCCEEDED(get(nullptr, &awareness)) && awareness == 2) return;
  }
  using SetContext = BOOL(WINAPI*)(HANDLE);
  if (auto set = find<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, then the first per-monitor version.
    if (set(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)))) return;
    // Reached on systems that have the function but refuse version 2.
    if (set(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3)))) return;
  }
  using SetAwareness = HRESULT(WINAPI*)(int);
  if (auto set = find<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness")) {
    if (SUCCEEDED(set(2))) return;  // PROCESS_PER_MONITOR_DPI_AWARE
  }
  SetProcessDPIAware();
}

UINT dpi_for_window(HWND hwnd) {
  using GetDpi = UINT(WINAPI*)(HWND);
  static const auto get = find<GetDpi>(L"user32.dll", "GetDpiForWindow");
  if (get != nullptr) {
    // Zero means the handle was not valid, as with the null that dpi_for_monitor() passes; the
    // device context below then gives the screen's DPI.
    if (UINT dpi = get(hwnd); dpi != 0) return dpi;
  }
  HDC dc = GetDC(hwnd);
  const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSX) : 0;
  if (dc != nullptr) ReleaseDC(hwnd, dc);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

UINT dpi_for_monitor(HMONITOR monitor) {
  using GetDpi = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto get = find<GetDpi>(L"shcore.dll", "GetDpiForMonitor");
  UINT x = 0;
  UINT y = 0;
  // The 0 asks for the effective DPI (MDT_EFFECTIVE_DPI), which includes the user's scaling.
  if (get != nullptr && SUCCEEDED(get(monitor, 0, &x, &y)) && x != 0) return x;
  return dpi_for_window(nullptr);
}

void adjust_window_rect(RECT& rect, DWORD style, DWORD ex_style, UINT dpi) {
  using Adjust = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = find<Adjust>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (adjust != nullptr && adjust(&rect, style, FALSE, ex_style, dpi)) return;
  // The older function takes no DPI, so the caller's value has no effect on this path.
  AdjustWindowRectEx(&rect, style, FALSE, ex_style);
}

void use_dark_title_bar(HWND hwnd) {
  using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, const void*, DWORD);
  static const auto set = find<SetAttribute>(L"dwmapi.dll", "DwmSetWindowAttribute");
  if (set == nullptr) return;
  const BOOL dark = TRUE;
  // DWMWA_USE_IMMERSIVE_DARK_MODE is 20 from Windows 10 20H1 on, 19 before it.
  if (FAILED(set(hwnd, 20, &dark, sizeof dark))) set(hwnd, 19, &dark, sizeof dark);
}

}  // namespace velkaris::shell::win32
