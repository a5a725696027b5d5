/*
 * Turns raw text and error codes into decisions about the WebView2 runtime, then turns a decision
 * into words for the player. On the way in, registry values are cut to usable strings, and
 * versions are parsed strictly so that runtimes can be compared number by number. On the way out,
 * an HRESULT is sorted into a failure kind, which picks both the log summary and the dialog's
 * words. Nothing here keeps state between calls, so the functions may be called in any order.
 */
#include "shell/backend/win32/webview2_runtime_rules.h"

#include <charconv>
#include <cstdio>

namespace velkaris::shell::win32 {
namespace {

// Fixed at 2 rather than taken from sizeof(wchar_t), which is 4 on many other platforms where
// these rules are also tested.
constexpr std::size_t kRegistryUnitBytes = 2;

// Win32 error codes as HRESULTs (HRESULT_FROM_WIN32), spelled out so that these rules need no
// Windows headers.
constexpr std::uint32_t from_win32(std::uint32_t code) { return 0x80070000u | (code & 0xffffu); }
constexpr std::uint32_t kFileNotFound = from_win32(2);
constexpr std::uint32_t kPathNotFound = from_win32(3);
constexpr std::uint32_t kAccessDenied = from_win32(5);  // also E_ACCESSDENIED
constexpr std::uint32_t kWriteProtect = from_win32(19);
constexpr std::uint32_t kHandleDiskFull = from_win32(39);
constexpr std::uint32_t kDiskFull = from_win32(112);
constexpr std::uint32_t kModuleNotFound = from_win32(126);
// 5023 is 0x139F, so this comes out as 0x8007139F.
constexpr std::uint32_t kInvalidState = from_win32(5023);
constexpr std::uint32_t kFileExists = from_win32(80);  // a file where the folder should be
// E_UNEXPECTED: what the engine answers when it cannot reach the profile folder at all.
constexpr std::uint32_t kUnexpected = 0x8000FFFF;

// Empty text counts as blank too, since the search then also finds nothing.
bool is_blank(std::wstring_view text) {
  return text.find_first_not_of(L" \t\r\n") == std::wstring_view::npos;
}

}  // namespace

// Each pass reads one number, and each pass after the first must meet a dot before it. Signs,
// blanks and empty parts are refused, but leading zeros are accepted: "097.0.1072.54" equals
// 97.0.1072.54.
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text) {
  RuntimeVersion version;
  std::size_t at = 0;
  for (std::size_t part = 0; part < version.parts.size(); ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != L'.') return std::nullopt;
      ++at;
    }
    const std::size_t start = at;
    std::uint64_t value = 0;
    // Nine digits at most, so the value stays below 1,000,000,000 and fits the 32-bit part. A
    // tenth digit is left unread and fails the next check, for a dot or for the end of the text.
    while (at < text.size() && text[at] >= L'0' && text[at] <= L'9' && at - start < 9) {
      value = value * 10 + static_cast<std::uint64_t>(text[at] - L'0');
      ++at;
    }
    if (at == start) return std::nullopt;
    version.parts[part] = static_cast<std::uint32_t>(value);
  }
  // Refuses anything left over, such as a fifth part or a trailing blank.
  if (at != text.size()) return std::nullopt;
  return version;
}

std::optional<RuntimeVersion> version_of_runtime_folder(std::wstring_view folder) {
  // Trailing separators go first; otherwise the last component of "...\120.0.2210.91\" would be
  // empty and no version would be found.
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) {
    folder.remove_suffix(1);
  }
  const std::size_t slash = folder.find_last_of(L"\\/");
  return parse_runtime_version(slash == std::wstring_view::npos ? folder
                                                                : folder.substr(slash + 1));
}

std::string to_string(const RuntimeVersion& version) {
  std::string text;
  for (std::uint32_t part : version.parts) {
    if (!text.empty()) text += '.';
    text += std::to_string(part);
  }
  return text;
}

// The buffer's size is the limit in code units: 12 reported bytes are 6 units, which a buffer of 5
// refuses. Blanks around a value that has other text are kept, so a caller that minds them must
// trim. The result is a copy and outlives the buffer.
std::optional<std::wstring> registry_string(std::wstring_view buffer, std::size_t reported_bytes) {
  if (reported_bytes % kRegistryUnitBytes != 0) return std::nullopt;
  const std::size_t units = reported_bytes / kRegistryUnitBytes;
  if (units > buffer.size()) return std::nullopt;
  std::wstring_view value = buffer.substr(0, units);
  // Without a NUL, find() gives npos and the whole value is kept.
  value = value.substr(0, value.find(L'\0'));
  if (is_blank(value)) return std::nullopt;
  return std::wstring(value);
}

std::vector<RuntimeChannel> channel_search_order(bool preview_first) {
  std::vector<RuntimeChannel> channels = {
      {"Stable", L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"},
      {"Beta", L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"},
      {"Dev", L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"},
      {"Canary", L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}"},
  };
  if (preview_first) return {channels.rbegin(), channels.rend()};
  return channels;
}

// Only spaces and tabs are trimmed, and the rest must be exactly "1": " 1 " asks for previews,
// while "01", "true" and an empty setting do not.
bool asks_for_preview_first(std::wstring_view setting) {
  const std::size_t first = setting.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos) return false;
  setting = setting.substr(first, setting.find_last_not_of(L" \t") - first + 1);
  return setting == L"1";
}

// Codes not listed, success codes included, give kOther. kTooOld and kNoAnswer never come from
// here, because no HRESULT stands for them: the page code sets them itself. It also treats kOther
// from the controller's creation as a plain failure instead of a runtime failure, so moving a code
// between groups changes more than the wording.
RuntimeFailureKind classify_engine_failure(std::uint32_t hresult) {
  switch (hresult) {
    case kFileNotFound:
    case kPathNotFound:
    case kModuleNotFound:
      return RuntimeFailureKind::kNotInstalled;
    case kAccessDenied:
    case kWriteProtect:
    case kHandleDiskFull:
    case kDiskFull:
    case kFileExists:
    case kUnexpected:
      return RuntimeFailureKind::kProfileUnwritable;
    case kInvalidState:
      return RuntimeFailureKind::kProfileInUse;
    default:
      return RuntimeFailureKind::kOther;
  }
}

std::string_view summary_of(RuntimeFailureKind kind) {
  switch (kind) {
    case RuntimeFailureKind::kNotInstalled:
      return "no WebView2 runtime is installed";
    case RuntimeFailureKind::kTooOld:
      return "the installed WebView2 runtime is too old";
    case RuntimeFailureKind::kProfileUnwritable:
      return "the profile folder cannot be written (no permission, or the disk is full)";
    case RuntimeFailureKind::kProfileInUse:
      return "the profile folder is in use by another process with other options";
    case RuntimeFailureKind::kNoAnswer:
      return "the engine did not finish starting in time";
    // Leaves the switch for the general sentence below, which also serves a value outside the
    // enumeration.
    case RuntimeFailureKind::kOther:
      break;
  }
  return "the engine reported an error";
}

std::string hresult_hex(std::uint32_t hresult) {
  char text[16];
  // Padded to eight digits, so 5 gives "0x00000005": ten characters and the NUL, within the 16.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hresult));
  return text;
}

RuntimeFailureText describe_runtime_failure(const RuntimeFailure& failure,
                                            const RuntimeFailureTexts& texts) {
  const std::string& folder =
      failure.profile_folder.empty() ? texts.unknown_folder : failure.profile_folder;
  // The general words stand unless a case below replaces them, so the pointer is never null when
  // it is read.
  const DialogWords* words = &texts.other;
  RuntimeFailureText out;
  switch (failure.kind) {
    case RuntimeFailureKind::kNotInstalled:
      words = &texts.not_installed;
      out.offers_download = true;
      break;
    case RuntimeFailureKind::kTooOld:
      words = &texts.too_old;
      out.offers_download = true;
      break;
    case RuntimeFailureKind::kProfileUnwritable:
      words = &texts.profile_unwritable;
      break;
    case RuntimeFailureKind::kProfileInUse:
      words = &texts.profile_in_use;
      break;
    case RuntimeFailureKind::kNoAnswer:
      words = &texts.no_answer;
      // A runtime left broken by a failed update is mended by installing it again.
      out.offers_download = true;
      break;
    case RuntimeFailureKind::kOther:
      break;
  }
  out.instruction = words->instruction;
  // All four values are handed over whatever the kind, so the words of each kind can draw on the
  // same names.
  out.text = fill_text(words->text, {{"folder", folder},
                                     {"version", to_string(kOldestUsableRuntime)},
                                     {"error", hresult_hex(failure.hresult)},
                                     {"seconds", std::to_string(kEngineStartLimitSeconds)}});
  // Appended after the main text has been filled, so the reason itself does not go through that
  // first filling. With no reason, the whole addition is left out.
  if (!failure.reason.empty()) out.text += fill_text(texts.reason, {{"reason", failure.reason}});
  return out;
}

}  // namespace velkaris::shell::win32
