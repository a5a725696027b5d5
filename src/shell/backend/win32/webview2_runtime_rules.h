// The rules of finding a WebView2 runtime and of telling the player why the web view cannot
// start, kept free of the Windows API so that they are tested on every platform: runtime
// versions, registry strings as they come off the disk, the channel search order, and the
// failure kinds with their texts.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/common/texts.h"

namespace velkaris::shell::win32 {

struct RuntimeVersion {
  std::array<std::uint32_t, 4> parts{};
  auto operator<=>(const RuntimeVersion&) const = default;
};

// The first runtime with ICoreWebView2_8 (muting), which the client requires.
inline constexpr RuntimeVersion kOldestUsableRuntime{{97, 0, 1072, 54}};

// "a.b.c.d", four decimal numbers; anything else is not a version.
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text);
// An installed runtime's folder ends in its version ("...\EdgeWebView\Application\120.0.2210.91").
std::optional<RuntimeVersion> version_of_runtime_folder(std::wstring_view folder);
std::string to_string(const RuntimeVersion& version);

// A string value as read from the registry into `buffer`, of which the registry reported
// `reported_bytes` (two a code unit). The value need not end in a NUL; it stops at the first.
// An odd byte count (a truncated value), a count beyond the buffer, or nothing but blanks is
// no value.
std::optional<std::wstring> registry_string(std::wstring_view buffer, std::size_t reported_bytes);

// The EdgeUpdate channels that may hold a runtime, in their default search order.
struct RuntimeChannel {
  std::string_view name;
  std::wstring_view client_id;
};
// Stable, Beta, Dev, Canary; the other way round when `preview_first` (a channel preference or
// channel search kind of "1" from the environment or an administrator's policy).
std::vector<RuntimeChannel> channel_search_order(bool preview_first);
// Whether a channel-preference setting asks for the preview channels first.
bool asks_for_preview_first(std::wstring_view setting);

// Why the web view cannot start, as the player is told.
enum class RuntimeFailureKind {
  kNotInstalled,
  kTooOld,
  kProfileUnwritable,  // no permission, read-only, or the disk is full
  kProfileInUse,       // another process runs the profile with other options
  kNoAnswer,           // the engine did not finish starting within kEngineStartLimitSeconds
  kOther,
};

// How long the first start of the engine may take before the player is told. A real runtime
// can fail to call back at all (after a failed runtime update; while another process holds the
// profile), and a start that waits for ever keeps the program invisible and holding its
// single-instance claim, so that every later start hands over to it. A cold start on a slow
// disk takes seconds, not tens of them.
inline constexpr unsigned kEngineStartLimitSeconds = 30;

// What an HRESULT from creating the engine means for the player.
RuntimeFailureKind classify_engine_failure(std::uint32_t hresult);
// The kind in a few English words, for the log.
std::string_view summary_of(RuntimeFailureKind kind);

struct RuntimeFailure {
  RuntimeFailureKind kind = RuntimeFailureKind::kOther;
  std::uint32_t hresult = 0;
  std::string reason;          // for the log, in English
  std::string profile_folder;  // UTF-8, named by the profile messages
};

struct RuntimeFailureText {
  std::string instruction;
  std::string text;
  bool offers_download = false;  // the download page fixes it
};
// The failure in the words of `texts`, with the folder, the version, the error code and the
// reason filled in.
RuntimeFailureText describe_runtime_failure(const RuntimeFailure& failure,
                                            const RuntimeFailureTexts& texts);

// "0x8007139F".
std::string hresult_hex(std::uint32_t hresult);

}  // namespace velkaris::shell::win32
