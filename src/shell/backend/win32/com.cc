/*
 * Copies engine-allocated strings and frees the originals; null gives an empty string.
 */
#include "shell/backend/win32/com.h"

namespace velkaris::shell::win32 {

std::wstring take_string(LPWSTR text) {
  if (text == nullptr) return {};
  std::wstring out(text);
  CoTaskMemFree(text);
  return out;
}

}  // namespace velkaris::shell::win32
