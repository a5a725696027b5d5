// UTF-8: which byte sequences are well-formed, what each decodes to, and how ill-formed input is
// repaired (one U+FFFD per maximal ill-formed subpart, as browsers do).
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace velkaris::base::utf8 {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  char32_t value;
  std::size_t length;
  bool well_formed;
};

const DecodeCase kDecodeCases[] = {
    {"ascii", "A", U'A', 1, true},
    {"nul", std::string(1, '\0'), 0, 1, true},
    {"first two-byte", "\xC2\x80", 0x80, 2, true},
    {"last two-byte", "\xDF\xBF", 0x7FF, 2, true},
    {"first three-byte", "\xE0\xA0\x80", 0x800, 3, true},
    {"before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3, true},
    {"after the surrogates", "\xEE\x80\x80", 0xE000, 3, true},
    {"first four-byte", "\xF0\x90\x80\x80", 0x10000, 4, true},
    {"last code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
    {"overlong nul", "\xC0\x80", 0xFFFD, 1, false},
    {"overlong two-byte", "\xC1\xBF", 0xFFFD, 1, false},
    {"overlong three-byte", "\xE0\x9F\xBF", 0xFFFD, 1, false},
    {"overlong four-byte", "\xF0\x8F\xBF\xBF", 0xFFFD, 1, false},
    {"first surrogate", "\xED\xA0\x80", 0xFFFD, 1, false},
    {"last surrogate", "\xED\xBF\xBF", 0xFFFD, 1, false},
    {"past U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 1, false},
    {"lead past F4", "\xF5\x80\x80\x80", 0xFFFD, 1, false},
    {"five-byte form", "\xF8\x88\x80\x80\x80", 0xFFFD, 1, false},
    {"lone continuation", "\x80", 0xFFFD, 1, false},
    {"FF", "\xFF", 0xFFFD, 1, false},
    {"truncated three-byte", "\xE4\xB8", 0xFFFD, 2, false},
    {"truncated four-byte", "\xF0\x9F\x8E", 0xFFFD, 3, false},
    {"cut by ascii", "\xE4\x41", 0xFFFD, 1, false},
    {"cut by ascii later", "\xF0\x9F\x41", 0xFFFD, 2, false},
    {"cut by a new lead", "\xE4\xB8\xE4\xB8\xAD", 0xFFFD, 2, false},
};

TEST(Utf8, DecodesOneSequence) {
  for (const DecodeCase& c : kDecodeCases) {
    const Decoded d = decode(c.bytes, 0);
    EXPECT_EQ(d.value, c.value) << c.name;
    EXPECT_EQ(d.length, c.length) << c.name;
    EXPECT_EQ(d.well_formed, c.well_formed) << c.name;
    // Validation agrees, also behind a run of ASCII long enough for the eight-byte scan.
    const bool whole = c.well_formed && c.length == c.bytes.size();
    EXPECT_EQ(is_valid(c.bytes), whole) << c.name;
    EXPECT_EQ(is_valid("0123456789" + c.bytes + "abc"), whole) << c.name;
  }
}

TEST(Utf8, RepairReplacesEachMaximalIllFormedSubpart) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string repaired;
  };
  const Case cases[] = {
      {"", ""},
      {"plain ascii, \xE4\xB8\xAD\xE6\x96\x87, \xF0\x9F\x8E\xAE",
       "plain ascii, \xE4\xB8\xAD\xE6\x96\x87, \xF0\x9F\x8E\xAE"},
      {"\xE4\xBD", r},
      {"\xFF\xFF", r + r},
      {"\xED\xA0\x80", r + r + r},
      {"a\xC0\x80z", "a" + r + r + "z"},
      {"\xF0\x9F\x98@h", r + "@h"},
      {"\xE4\xB8\xE4\xB8\xAD", r + "\xE4\xB8\xAD"},
  };
  for (const Case& c : cases) {
    std::string out = "kept:";
    append_repaired(out, c.bytes);
    EXPECT_EQ(out, "kept:" + c.repaired) << c.bytes;
    EXPECT_TRUE(is_valid(out)) << c.bytes;
  }
}

TEST(Utf8, EncodesAndDecodesBackAtEveryLengthBoundary) {
  for (char32_t cp :
       {0x00u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string bytes;
    append(bytes, cp);
    const auto shown = static_cast<std::uint32_t>(cp);
    ASSERT_TRUE(is_valid(bytes)) << std::hex << shown;
    EXPECT_EQ(decode_all(bytes), std::u32string(1, cp)) << std::hex << shown;
    EXPECT_EQ(last_code_point("x" + bytes), cp) << std::hex << shown;
  }
  EXPECT_EQ(decode_all("a\xE4\xB8\xAD\xFF"), (std::u32string{U'a', 0x4E2D, 0xFFFD}));
}

}  // namespace
}  // namespace velkaris::base::utf8
