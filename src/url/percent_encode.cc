#include "url/percent_encode.h"

#include <array>
#include <cstddef>

namespace velkaris::url::detail {
namespace {

using Table = std::array<std::array<bool, 128>, 8>;

constexpr void add(std::array<bool, 128>& row, std::string_view chars) {
  for (char c : chars) row[static_cast<unsigned char>(c)] = true;
}

// Each set extends the previous one, mirroring how the URL grammar defines them.
constexpr Table make_table() {
  Table t{};
  auto& c0 = t[static_cast<std::size_t>(EncodeSet::kC0Control)];
  for (int c = 0; c < 0x20; ++c) c0[c] = true;
  c0[0x7F] = true;

  auto& fragment = t[static_cast<std::size_t>(EncodeSet::kFragment)];
  fragment = c0;
  add(fragment, " \"<>`");

  auto& query = t[static_cast<std::size_t>(EncodeSet::kQuery)];
  query = c0;
  add(query, " \"#<>");

  auto& special_query = t[static_cast<std::size_t>(EncodeSet::kSpecialQuery)];
  special_query = query;
  add(special_query, "'");

  auto& path = t[static_cast<std::size_t>(EncodeSet::kPath)];
  path = query;
  add(path, "?^`{}");

  auto& userinfo = t[static_cast<std::size_t>(EncodeSet::kUserinfo)];
  userinfo = path;
  add(userinfo, "/:;=@[\\]|");

  auto& component = t[static_cast<std::size_t>(EncodeSet::kComponent)];
  component = userinfo;
  add(component, "$%&+,");

  auto& form = t[static_cast<std::size_t>(EncodeSet::kFormUrlencoded)];
  form = component;
  add(form, "!'()~");
  return t;
}

constexpr Table kTable = make_table();

}  // namespace

bool in_encode_set(unsigned char c, EncodeSet set) {
  return c >= 0x80 || kTable[static_cast<std::size_t>(set)][c];
}

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  const auto& row = kTable[static_cast<std::size_t>(set)];
  std::size_t run = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80 && !row[c]) continue;
    out.append(bytes.substr(run, i - run));
    append_percent_encoded_byte(out, c, set);
    run = i + 1;
  }
  out.append(bytes.substr(run));
}

}  // namespace velkaris::url::detail
