// A DLL named as a WebView2 library but without a runtime's engine in it, for the smoke tests: laid
// out where an installed runtime's EmbeddedBrowserWebView.dll should be, it is a runtime the
// client must pass over (its one export is the loader's, not the engine's). It answers what a
// loader answers on a machine without a runtime (file not found).
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(LPCWSTR, LPCWSTR, void*, void*) {
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}
