// Windows functions newer than the oldest system the client starts on, looked up at run time
// with a fallback each.
#pragma once

#include <windows.h>

namespace velkaris::shell::win32 {

// Per-monitor DPI awareness (v2 where the system has it), before any window exists. The
// program's manifest declares it, which is what the system reads first; this sets it only
// where the manifest was not understood.
void enable_per_monitor_dpi_awareness();

UINT dpi_for_window(HWND hwnd);
UINT dpi_for_monitor(HMONITOR monitor);

// The outer rectangle of a window whose client area is `rect`, at `dpi`.
void adjust_window_rect(RECT& rect, DWORD style, DWORD ex_style, UINT dpi);

// Dark title bar and frame (DWM's immersive dark mode), whatever the system's colour setting.
void use_dark_title_bar(HWND hwnd);

}  // namespace velkaris::shell::win32
