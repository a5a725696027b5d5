#include "url/url.h"

#include <string>

#include "base/utf8.h"
#include "url/percent_encode.h"
#include "url/url_record.h"

namespace velkaris::url {
namespace {

using detail::ParseOutcome;
using detail::UrlRecord;

// Parses reuse one record per thread so that its strings keep their capacity between calls.
// Not with mingw-w64, whose runtime may free a thread's thread_local storage before it runs
// the destructors of the objects in it: there each parse has a record of its own.
#if defined(__MINGW32__)
class ScratchRecord {
 public:
  UrlRecord& get() { return record_; }

 private:
  UrlRecord record_;
};
#else
class ScratchRecord {
 public:
  UrlRecord& get() {
    thread_local UrlRecord record;
    record.clear();
    return record;
  }
};
#endif

std::string repaired_utf8(std::string_view value) {
  std::string out;
  base::utf8::append_repaired(out, value);
  return out;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view input, const Url* base) {
  ScratchRecord scratch;
  UrlRecord& record = scratch.get();
  if (detail::basic_parse(input, base, record, std::nullopt) != ParseOutcome::kOk) {
    return std::nullopt;
  }
  Url url;
  url.assign(record);
  return url;
}

std::optional<Url> Url::parse(std::string_view input, std::string_view base) {
  const std::optional<Url> base_url = parse(base);
  if (!base_url) return std::nullopt;
  return parse(input, &*base_url);
}

bool Url::can_parse(std::string_view input, const Url* base) {
  ScratchRecord scratch;
  return detail::basic_parse(input, base, scratch.get(), std::nullopt) == ParseOutcome::kOk;
}

Url Url::blank(std::string_view scheme, bool opaque_path, bool empty_host) {
  UrlRecord record;
  record.scheme = scheme;
  record.opaque_path = opaque_path;
  record.has_host = empty_host;
  Url url;
  url.assign(record);
  return url;
}

void Url::assign(const UrlRecord& r) {
  href_.clear();
  href_.reserve(r.scheme.size() + r.username.size() + r.password.size() + r.host.size() +
                r.path.size() + r.query.size() + r.fragment.size() + 16);
  href_ += r.scheme;
  scheme_end_ = href_.size();
  href_.push_back(':');
  has_host_ = r.has_host;
  if (r.has_host) {
    href_ += "//";
    username_begin_ = href_.size();
    href_ += r.username;
    username_end_ = href_.size();
    if (!r.password.empty()) {
      href_.push_back(':');
      password_begin_ = href_.size();
      href_ += r.password;
    } else {
      password_begin_ = href_.size();
    }
    password_end_ = href_.size();
    if (r.includes_credentials()) href_.push_back('@');
    host_begin_ = href_.size();
    href_ += r.host;
    host_end_ = href_.size();
    if (r.port) {
      href_.push_back(':');
      href_ += std::to_string(*r.port);
    }
    port_end_ = href_.size();
  } else {
    username_begin_ = username_end_ = password_begin_ = password_end_ = host_begin_ = host_end_ =
        port_end_ = href_.size();
  }
  port_ = r.has_host ? r.port : std::nullopt;
  opaque_path_ = r.opaque_path;
  // Without the "/." a path starting with an empty segment would read back as a host.
  if (!r.has_host && !r.opaque_path && r.path.size() > 1 && r.path[0] == '/' && r.path[1] == '/') {
    href_ += "/.";
  }
  path_begin_ = href_.size();
  href_ += r.path;
  query_begin_ = href_.size();
  has_query_ = r.has_query;
  if (r.has_query) {
    href_.push_back('?');
    href_ += r.query;
  }
  fragment_begin_ = href_.size();
  has_fragment_ = r.has_fragment;
  if (r.has_fragment) {
    href_.push_back('#');
    href_ += r.fragment;
  }
}

void Url::extract(UrlRecord& r) const {
  r.scheme = scheme();
  r.username = username();
  r.password = password();
  r.has_host = has_host_;
  r.host = hostname();
  r.port = port_;
  r.opaque_path = opaque_path_;
  r.path = pathname();
  r.has_query = has_query_;
  r.query = raw_query().value_or(std::string_view());
  r.has_fragment = has_fragment_;
  r.fragment = raw_fragment().value_or(std::string_view());
}

std::string_view Url::protocol() const {
  return std::string_view(href_).substr(0, scheme_end_ + 1);
}
std::string_view Url::scheme() const { return std::string_view(href_).substr(0, scheme_end_); }
std::string_view Url::username() const {
  return std::string_view(href_).substr(username_begin_, username_end_ - username_begin_);
}
std::string_view Url::password() const {
  return std::string_view(href_).substr(password_begin_, password_end_ - password_begin_);
}
std::string_view Url::host() const {
  return std::string_view(href_).substr(host_begin_, port_end_ - host_begin_);
}
std::string_view Url::hostname() const {
  return std::string_view(href_).substr(host_begin_, host_end_ - host_begin_);
}
std::string_view Url::port() const {
  if (!port_) return {};
  return std::string_view(href_).substr(host_end_ + 1, port_end_ - host_end_ - 1);
}
std::string_view Url::pathname() const {
  return std::string_view(href_).substr(path_begin_, query_begin_ - path_begin_);
}
std::string_view Url::search() const {
  if (fragment_begin_ - query_begin_ <= 1) return {};
  return std::string_view(href_).substr(query_begin_, fragment_begin_ - query_begin_);
}
std::string_view Url::hash() const {
  if (href_.size() - fragment_begin_ <= 1) return {};
  return std::string_view(href_).substr(fragment_begin_);
}
std::optional<std::string_view> Url::raw_query() const {
  if (!has_query_) return std::nullopt;
  return std::string_view(href_).substr(query_begin_ + 1, fragment_begin_ - query_begin_ - 1);
}
std::optional<std::string_view> Url::raw_fragment() const {
  if (!has_fragment_) return std::nullopt;
  return std::string_view(href_).substr(fragment_begin_ + 1);
}
bool Url::is_special() const { return detail::is_special_scheme(scheme()); }
bool Url::has_opaque_path() const { return opaque_path_; }
std::optional<std::uint16_t> Url::port_number() const { return port_; }

std::string Url::origin() const {
  const std::string_view s = scheme();
  if (s == "blob") {
    // A blob URL's origin is that of the URL it wraps, when that one is a web URL.
    const std::optional<Url> inner = parse(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return "null";
  }
  if (!is_special() || s == "file") return "null";
  return std::string(std::string_view(href_).substr(0, scheme_end_ + 1)) + "//" +
         std::string(host());
}

bool Url::set_href(std::string_view value) {
  std::optional<Url> parsed = parse(value);
  if (!parsed) return false;
  *this = std::move(*parsed);
  return true;
}

bool Url::apply_setter(std::string_view value, StateOverride state) {
  UrlRecord record;
  extract(record);
  if (detail::basic_parse(value, nullptr, record, state) != ParseOutcome::kOk) return false;
  assign(record);
  return true;
}

bool Url::parse_with_state_override(std::string_view input, StateOverride state) {
  UrlRecord record;
  extract(record);
  const ParseOutcome outcome = detail::basic_parse(input, nullptr, record, state);
  if (outcome == ParseOutcome::kFailure) return false;
  if (outcome == ParseOutcome::kOk) assign(record);
  return true;
}

bool Url::set_protocol(std::string_view value) {
  std::string input(value);
  input.push_back(':');
  return apply_setter(input, StateOverride::kSchemeStart);
}

bool Url::set_username(std::string_view value) {
  if (!has_host_ || hostname().empty() || scheme() == "file") return false;
  UrlRecord record;
  extract(record);
  record.username.clear();
  detail::append_percent_encoded(record.username, repaired_utf8(value),
                                 detail::EncodeSet::kUserinfo);
  assign(record);
  return true;
}

bool Url::set_password(std::string_view value) {
  if (!has_host_ || hostname().empty() || scheme() == "file") return false;
  UrlRecord record;
  extract(record);
  record.password.clear();
  detail::append_percent_encoded(record.password, repaired_utf8(value),
                                 detail::EncodeSet::kUserinfo);
  assign(record);
  return true;
}

bool Url::set_host(std::string_view value) {
  if (opaque_path_) return false;
  return apply_setter(value, StateOverride::kHost);
}

bool Url::set_hostname(std::string_view value) {
  if (opaque_path_) return false;
  return apply_setter(value, StateOverride::kHostname);
}

bool Url::set_port(std::string_view value) {
  if (!has_host_ || hostname().empty() || scheme() == "file") return false;
  if (value.empty()) {
    UrlRecord record;
    extract(record);
    record.port.reset();
    assign(record);
    return true;
  }
  return apply_setter(value, StateOverride::kPort);
}

bool Url::set_pathname(std::string_view value) {
  if (opaque_path_) return false;
  UrlRecord record;
  extract(record);
  record.path.clear();
  if (detail::basic_parse(value, nullptr, record, StateOverride::kPathStart) != ParseOutcome::kOk) {
    return false;
  }
  assign(record);
  return true;
}

bool Url::set_search(std::string_view value) {
  UrlRecord record;
  extract(record);
  record.query.clear();
  if (value.empty()) {
    record.has_query = false;
    assign(record);
    return true;
  }
  if (value.front() == '?') value.remove_prefix(1);
  record.has_query = true;
  detail::basic_parse(value, nullptr, record, StateOverride::kQuery);
  assign(record);
  return true;
}

bool Url::set_hash(std::string_view value) {
  UrlRecord record;
  extract(record);
  record.fragment.clear();
  if (value.empty()) {
    record.has_fragment = false;
    assign(record);
    return true;
  }
  if (value.front() == '#') value.remove_prefix(1);
  record.has_fragment = true;
  detail::basic_parse(value, nullptr, record, StateOverride::kFragment);
  assign(record);
  return true;
}

}  // namespace velkaris::url
