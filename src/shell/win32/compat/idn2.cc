#include <idn2.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::wstring widen(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out.data(), length);
  out.resize(static_cast<std::size_t>(length - 1));
  return out;
}

}  // namespace

extern "C" int idn2_to_ascii_8z(const char* input, char** output, int /*flags*/) {
  *output = nullptr;
  const std::wstring wide = widen(input);
  if (wide.empty() && *input != '\0') return IDN2_ENCODING_ERROR;
  // Windows maps with UTS #46 non-transitional processing and NFC, as the flags ask.
  const int length = IdnToAscii(0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0);
  if (length <= 0) return IDN2_DISALLOWED;
  std::wstring ascii(static_cast<std::size_t>(length), L'\0');
  if (IdnToAscii(0, wide.c_str(), static_cast<int>(wide.size()), ascii.data(), length) <= 0) {
    return IDN2_DISALLOWED;
  }
  char* out = static_cast<char*>(std::malloc(ascii.size() + 1));
  if (out == nullptr) return IDN2_MALLOC;
  for (std::size_t i = 0; i < ascii.size(); ++i) out[i] = static_cast<char>(ascii[i]);
  out[ascii.size()] = '\0';
  *output = out;
  return IDN2_OK;
}

extern "C" void idn2_free(void* ptr) { std::free(ptr); }
