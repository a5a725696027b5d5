/*
 * Pins down how a WebView2 runtime is recognised and how a failed start is explained to the user.
 * One half covers finding a runtime: version numbers, the folder they are read from, raw registry
 * strings and the order in which channels are searched. The other half turns an error code into a
 * failure kind, and a kind into the words shown. The tests feed literal values to free functions
 * and share no fixture, so they can run in any order.
 */
#include "shell/backend/win32/webview2_runtime_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "test_app.h"

namespace velkaris::shell::win32 {
namespace {

// All four parts must be there, made of digits alone, with no spaces trimmed. The last value is
// refused for its size: 9999999999 does not fit into 32 bits.
TEST(RuntimeVersion, ReadsFourNumbersAndNothingElse) {
  EXPECT_EQ(parse_runtime_version(L"97.0.1072.54"), (RuntimeVersion{{97, 0, 1072, 54}}));
  for (const wchar_t* bad :
       {L"", L"97", L"97.0.1072", L"97.0.1072.54.1", L"97.0.1072.x", L"97..1072.54",
        L" 97.0.1072.54", L"97.0.1072.54 ", L"-1.0.0.0", L"9999999999.0.0.0"}) {
    // The message gives the length of the wide string instead of its text, for example 2 for "97".
    // Two different entries have length 11, so it narrows the search without always settling it.
    EXPECT_FALSE(parse_runtime_version(bad)) << std::wstring(bad).size();
  }
}

// Text order would get these wrong: "9" sorts after "54" and "100" before it, yet 9 < 54 < 100. In
// the last comparison 96 against 97 decides, however large the later parts are.
TEST(RuntimeVersion, ComparesPartByPartNotAsText) {
  EXPECT_LT(*parse_runtime_version(L"97.0.1072.9"), kOldestUsableRuntime);
  EXPECT_GT(*parse_runtime_version(L"97.0.1072.100"), kOldestUsableRuntime);
  EXPECT_GT(*parse_runtime_version(L"120.0.0.0"), kOldestUsableRuntime);
  EXPECT_LT(*parse_runtime_version(L"96.9999.9999.9999"), kOldestUsableRuntime);
  EXPECT_EQ(to_string(kOldestUsableRuntime), "97.0.1072.54");
}

TEST(RuntimeVersion, OfAFolderIsItsLastComponent) {
  const wchar_t* folder =
      L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\"
      L"120.0.2210.91";
  EXPECT_EQ(version_of_runtime_folder(folder), (RuntimeVersion{{120, 0, 2210, 91}}));
  // The literal adds two backslashes, and trailing separators do not count as an empty last
  // component.
  EXPECT_EQ(version_of_runtime_folder(std::wstring(folder) + L"\\\\"),
            (RuntimeVersion{{120, 0, 2210, 91}}));
  EXPECT_FALSE(version_of_runtime_folder(L"C:\\120.0.2210.91\\Application"));
  EXPECT_FALSE(version_of_runtime_folder(L""));
}

TEST(RegistryString, TakesWhatTheRegistryReportedUpToTheFirstNul) {
  // The path has 13 characters, then come the NUL and four of junk, 18 in all. The explicit length
  // keeps the string from ending at the NUL. Sizes passed below are in bytes, two per character.
  const std::wstring buffer(L"C:\\rt\\1.2.3.4\0junk", 18);
  EXPECT_EQ(registry_string(buffer, 18 * 2), L"C:\\rt\\1.2.3.4");  // with its NUL
  EXPECT_EQ(registry_string(buffer, 13 * 2), L"C:\\rt\\1.2.3.4");  // without one
  EXPECT_EQ(registry_string(buffer, 6 * 2), L"C:\\rt\\");          // cut short: a wrong path
}

TEST(RegistryString, RefusesCorruptValues) {
  const std::wstring buffer(L"C:\\rt\\1.2.3.4");
  EXPECT_FALSE(registry_string(buffer, 13 * 2 - 1));  // an odd byte count
  EXPECT_FALSE(registry_string(buffer, 14 * 2));      // more than was read
  EXPECT_FALSE(registry_string(buffer, 0));
  // Nothing stands before the first NUL, so the value is empty, and one of blanks alone is refused
  // as well.
  EXPECT_FALSE(registry_string(std::wstring(L"\0C:\\rt", 6), 12));
  EXPECT_FALSE(registry_string(L"  \t", 6));
}

TEST(ChannelSearchOrder, StableFirstUnlessPreviewIsAskedFor) {
  // Joining the names checks order and number of the channels in one comparison. Preview first
  // reverses the whole list instead of only moving Canary to the front.
  auto names = [](bool preview_first) {
    std::string joined;
    for (const RuntimeChannel& channel : channel_search_order(preview_first)) {
      joined += std::string(channel.name) + " ";
    }
    return joined;
  };
  EXPECT_EQ(names(false), "Stable Beta Dev Canary ");
  EXPECT_EQ(names(true), "Canary Dev Beta Stable ");
  EXPECT_EQ(channel_search_order(false).front().client_id,
            L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}");
  EXPECT_TRUE(asks_for_preview_first(L"1"));
  EXPECT_TRUE(asks_for_preview_first(L" 1 "));
  // Blanks around the value are ignored, but what remains must be exactly 1, so "10" does not
  // count.
  for (const wchar_t* other : {L"", L"0", L"2", L"10", L"yes"}) {
    EXPECT_FALSE(asks_for_preview_first(other));
  }
}

// Codes of the form 0x8007xxxx carry a Win32 error in their low 16 bits: 0x80070070 is error 0x70,
// disk full. A bare 2 is not unwrapped as file not found.
TEST(EngineFailure, EachKnownErrorHasItsOwnKind) {
  struct Case {
    std::uint32_t hresult;
    RuntimeFailureKind kind;
  };
  for (const Case& c : {
           Case{0x80070002, RuntimeFailureKind::kNotInstalled},       // file not found
           Case{0x8007007E, RuntimeFailureKind::kNotInstalled},       // module not found
           Case{0x80070005, RuntimeFailureKind::kProfileUnwritable},  // access denied
           Case{0x80070070, RuntimeFailureKind::kProfileUnwritable},  // disk full
           Case{0x80070027, RuntimeFailureKind::kProfileUnwritable},  // handle disk full
           Case{0x80070050, RuntimeFailureKind::kProfileUnwritable},  // a file in its place
           Case{0x8000FFFF, RuntimeFailureKind::kProfileUnwritable},  // E_UNEXPECTED
           Case{0x8007139F, RuntimeFailureKind::kProfileInUse},       // invalid state
           Case{0x80004005, RuntimeFailureKind::kOther},              // E_FAIL
           Case{0x00000002, RuntimeFailureKind::kOther},              // not an HRESULT
       }) {
    EXPECT_EQ(classify_engine_failure(c.hresult), c.kind) << hresult_hex(c.hresult);
  }
}

TEST(EngineFailure, EachKindIsToldInTheWordsGivenForIt) {
  const RuntimeFailureTexts texts = testing::test_texts().runtime_failure;
  struct Case {
    // Filled in the order kind, error code, the engine's own message, folder. An empty folder is
    // shown as (unknown), and an empty message drops the "because" part. Braces inside these
    // values, such as D:\{error}, stay as they are and are not filled in again.
    RuntimeFailure failure;
    const char* instruction;
    const char* text;
    bool offers_download;
  };
  for (const Case& c : {
           Case{{RuntimeFailureKind::kNotInstalled, 0x80070002, "", ""},
                "no runtime",
                "install one",
                true},
           Case{
               {RuntimeFailureKind::kTooOld, 0, "", ""}, "old runtime", "needs 97.0.1072.54", true},
           Case{{RuntimeFailureKind::kProfileUnwritable, 0x80070005, "", "C:\\玩家"},
                "unwritable",
                "cannot write C:\\玩家",
                false},
           Case{{RuntimeFailureKind::kProfileUnwritable, 0x80070005, "", ""},
                "unwritable",
                "cannot write (unknown)",
                false},
           Case{{RuntimeFailureKind::kProfileInUse, 0x8007139F, "", "D:\\{error}"},
                "in use",
                "someone uses D:\\{error}",
                false},
           // An engine that never answers may be a runtime broken by a failed update.
           Case{{RuntimeFailureKind::kNoAnswer, 0, "", ""},
                "no answer",
                "no start within 30 s",
                true},
           Case{{RuntimeFailureKind::kOther, 0x80004005, "", ""},
                "engine failed",
                "error 0x80004005",
                false},
           Case{{RuntimeFailureKind::kOther, 0x80004005, "E_FAIL from {folder}", "C:\\x"},
                "engine failed",
                "error 0x80004005 because E_FAIL from {folder}",
                false},
       }) {
    const RuntimeFailureText words = describe_runtime_failure(c.failure, texts);
    // The text goes into the message because two cases share "unwritable" and two share "engine
    // failed".
    EXPECT_EQ(words.instruction, c.instruction) << c.text;
    EXPECT_EQ(words.text, c.text);
    EXPECT_EQ(words.offers_download, c.offers_download) << c.text;
  }
}

}  // namespace
}  // namespace velkaris::shell::win32
