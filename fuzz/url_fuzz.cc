// libFuzzer target for the URL parser and the form decoder.
// Input layout: INPUT, optionally followed by "\n" and a BASE. Each parse result must serialise
// to an href that parses back to itself, and so must every URL a setter leaves behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "url/form_urlencoded.h"
#include "url/url.h"

namespace {

using velkaris::url::StateOverride;
using velkaris::url::Url;

void check_round_trip(const Url& url) {
  const std::optional<Url> again = Url::parse(url.href());
  if (!again || again->href() != url.href()) std::abort();
  (void)url.origin();
}

void exercise_setters(const Url& url, std::string_view value) {
  using Setter = bool (Url::*)(std::string_view);
  constexpr Setter kSetters[] = {&Url::set_protocol, &Url::set_username, &Url::set_password,
                                 &Url::set_host,     &Url::set_hostname, &Url::set_port,
                                 &Url::set_pathname, &Url::set_search,   &Url::set_hash};
  for (Setter setter : kSetters) {
    Url copy = url;
    (copy.*setter)(value);
    check_round_trip(copy);
  }
  constexpr StateOverride kStates[] = {
      StateOverride::kSchemeStart, StateOverride::kAuthority, StateOverride::kHost,
      StateOverride::kHostname,    StateOverride::kPort,      StateOverride::kPathStart,
      StateOverride::kOpaquePath,  StateOverride::kQuery,     StateOverride::kFragment};
  for (StateOverride state : kStates) {
    Url copy = Url::blank(url.scheme(), url.has_opaque_path(), url.has_host());
    copy.parse_with_state_override(value, state);
    (void)copy.href();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = bytes.find('\n');
  const std::string_view input = bytes.substr(0, newline);

  const std::optional<Url> url = Url::parse(input);
  if (url) {
    check_round_trip(*url);
    if (url->raw_query()) (void)velkaris::url::parse_form_urlencoded(*url->raw_query());
  }
  if (newline != std::string_view::npos) {
    const std::string_view rest = bytes.substr(newline + 1);
    if (const std::optional<Url> base = Url::parse(rest)) {
      if (const std::optional<Url> relative = Url::parse(input, &*base)) {
        check_round_trip(*relative);
      }
      exercise_setters(*base, input);
    }
  }
  (void)velkaris::url::parse_form_urlencoded(bytes);
  (void)velkaris::url::percent_decode(bytes);
  return 0;
}
