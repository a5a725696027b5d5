// A WebView2Loader.dll of our own for the smoke tests' missing-runtime case only: it answers
// what the real loader answers on a machine without a WebView2 runtime (file not found).
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(LPCWSTR, LPCWSTR, void*, void*) {
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}
