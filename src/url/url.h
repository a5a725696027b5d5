// WHATWG URL: parsing, serialisation and component access.
//
// A Url always holds a valid, serialised URL: parse() either yields one or nothing, and the
// setters keep the URL valid (they leave it unchanged where the standard says so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velkaris::url {

namespace detail {
struct UrlRecord;
}

// States of the basic URL parser that callers may start in ("state override").
// The URL Pattern compiler canonicalises pattern components through these.
enum class StateOverride {
  kSchemeStart,
  kAuthority,  // username/password only; used by the username and password setters
  kHost,
  kHostname,
  kPort,
  kPathStart,
  kOpaquePath,
  kQuery,
  kFragment,
};

class Url {
 public:
  // Parses `input` against an optional base URL. Returns nothing on failure.
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
  static std::optional<Url> parse(std::string_view input, std::string_view base);
  // True when `input` (with optional base) parses.
  static bool can_parse(std::string_view input, const Url* base = nullptr);

  // The serialisation (the URL standard's "href").
  const std::string& href() const { return href_; }

  // Components in the form the URL standard's API exposes them.
  std::string_view protocol() const;  // "https:"
  std::string_view username() const;
  std::string_view password() const;
  std::string_view host() const;      // hostname plus ":port" when a port is set
  std::string_view hostname() const;  // IPv6 with brackets
  std::string_view port() const;      // "" when default or absent
  std::string_view pathname() const;
  std::string_view search() const;  // "" or "?query"
  std::string_view hash() const;    // "" or "#fragment"
  std::string origin() const;       // "null" for opaque origins

  // The query as written in the URL, without the "?", before any decoding; nothing when
  // the URL has no query (an empty query after "?" yields an empty string).
  std::optional<std::string_view> raw_query() const;
  std::optional<std::string_view> raw_fragment() const;
  std::string_view scheme() const;  // "https"
  bool is_special() const;
  bool has_opaque_path() const;
  std::optional<std::uint16_t> port_number() const;
  // False for a null host; "file:///x" and "sc://" have an empty, non-null host.
  bool has_host() const { return has_host_; }

  // A URL record with the given scheme and nothing else: an empty path (opaque when
  // `opaque_path`) and a null host, or an empty host when `empty_host` (credentials and a port
  // only exist next to a host). The URL Pattern compiler builds its scratch URLs from these,
  // then runs parse_with_state_override on them. The scheme is taken as is, without validation.
  static Url blank(std::string_view scheme = {}, bool opaque_path = false, bool empty_host = false);

  // Setters with the URL standard's API semantics (href setter excepted). Each returns
  // false when the URL was left unchanged because the value was not accepted.
  bool set_href(std::string_view value);
  bool set_protocol(std::string_view value);
  bool set_username(std::string_view value);
  bool set_password(std::string_view value);
  bool set_host(std::string_view value);
  bool set_hostname(std::string_view value);
  bool set_port(std::string_view value);
  bool set_pathname(std::string_view value);
  bool set_search(std::string_view value);
  bool set_hash(std::string_view value);

  // Runs the basic URL parser on `input` with this URL and `state` as state override,
  // exactly as the URL standard's algorithm does (no API-setter pre-processing such as
  // stripping "?" or "#"). Returns false on failure; the URL is then unchanged.
  bool parse_with_state_override(std::string_view input, StateOverride state);

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  Url() = default;
  // Serialises `record` into href_ and records where each component starts.
  void assign(const detail::UrlRecord& record);
  // The inverse of assign(): copies the components out for the setters to edit.
  void extract(detail::UrlRecord& record) const;
  bool apply_setter(std::string_view value, StateOverride state);

  // The serialisation and, as offsets into it, where its parts lie:
  // scheme ":" ["//" [username [":" password] "@"] host [":" port]] ["/."] path ["?" query]
  // ["#" fragment]. An absent host, query or fragment has begin == end.
  std::string href_;
  std::size_t scheme_end_ = 0;  // the ":" after the scheme
  std::size_t username_begin_ = 0;
  std::size_t username_end_ = 0;
  std::size_t password_begin_ = 0;
  std::size_t password_end_ = 0;
  std::size_t host_begin_ = 0;
  std::size_t host_end_ = 0;
  std::size_t port_end_ = 0;  // port digits are [host_end_ + 1, port_end_) when present
  std::size_t path_begin_ = 0;
  std::size_t query_begin_ = 0;     // the "?" when there is a query, else path end
  std::size_t fragment_begin_ = 0;  // the "#" when there is a fragment, else href_.size()
  std::optional<std::uint16_t> port_;
  bool has_host_ = false;
  bool opaque_path_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;
};

}  // namespace velkaris::url
