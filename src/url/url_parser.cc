// The basic URL parser: a state machine over the input bytes. Non-ASCII input is valid UTF-8
// by the time the machine runs, and every state treats bytes >= 0x80 alike, so working on bytes
// gives the same result as working on code points.
#include <cstddef>
#include <string>

#include "base/utf8.h"
#include "url/host.h"
#include "url/percent_encode.h"
#include "url/url_record.h"

namespace velkaris::url::detail {
namespace {

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

constexpr int kEof = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool equals_ignore_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(a[i]) != lower[i]) return false;
  }
  return true;
}

bool is_single_dot(std::string_view s) { return s == "." || equals_ignore_case(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignore_case(s, ".%2e") || equals_ignore_case(s, "%2e.") ||
         equals_ignore_case(s, "%2e%2e");
}

std::string_view first_segment(std::string_view path) {
  if (path.empty()) return {};
  const std::size_t end = path.find('/', 1);
  return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

void shorten_path(UrlRecord& url) {
  if (url.path.empty()) return;
  if (url.scheme == "file" && url.path.find('/', 1) == std::string::npos &&
      is_normalized_windows_drive_letter(first_segment(url.path))) {
    return;
  }
  url.path.resize(url.path.rfind('/'));
}

void copy_authority(const Url& base, UrlRecord& url) {
  url.username = base.username();
  url.password = base.password();
  url.has_host = base.has_host();
  url.host = base.hostname();
  url.port = base.port_number();
}

void copy_query(const Url& base, UrlRecord& url) {
  const auto query = base.raw_query();
  url.has_query = query.has_value();
  url.query = query.value_or(std::string_view());
}

// Strict decimal with no sign; anything above 65535 fails, however many digits it has.
bool parse_port(std::string_view digits, std::uint16_t& port) {
  std::uint32_t value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return false;
  }
  port = static_cast<std::uint16_t>(value);
  return true;
}

// Removes leading and trailing C0 controls and spaces (full parses only), and tabs and newlines
// anywhere, and repairs invalid UTF-8. Returns a view of `input` when nothing had to change.
std::string_view clean_input(std::string_view input, bool trim, std::string& storage) {
  if (trim) {
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
      input.remove_prefix(1);
    }
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
      input.remove_suffix(1);
    }
  }
  bool has_tab_or_newline = false;
  for (char c : input) has_tab_or_newline |= (c == '\t') | (c == '\n') | (c == '\r');
  if (has_tab_or_newline) {
    std::string stripped;
    stripped.reserve(input.size());
    for (char c : input) {
      if (c != '\t' && c != '\n' && c != '\r') stripped.push_back(c);
    }
    storage = std::move(stripped);
    input = storage;
  }
  if (!base::utf8::is_valid(input)) {
    std::string repaired;
    repaired.reserve(input.size() + 16);
    base::utf8::append_repaired(repaired, input);
    storage = std::move(repaired);
    input = storage;
  }
  return input;
}

State initial_state(StateOverride state) {
  switch (state) {
    case StateOverride::kSchemeStart:
      return State::kSchemeStart;
    case StateOverride::kAuthority:
      return State::kAuthority;
    case StateOverride::kHost:
    case StateOverride::kHostname:
      return State::kHost;
    case StateOverride::kPort:
      return State::kPort;
    case StateOverride::kPathStart:
      return State::kPathStart;
    case StateOverride::kOpaquePath:
      return State::kOpaquePath;
    case StateOverride::kQuery:
      return State::kQuery;
    case StateOverride::kFragment:
      return State::kFragment;
  }
  return State::kSchemeStart;
}

// The userinfo override takes the whole input as "username[:password]", as the authority state
// does with what precedes the last "@".
ParseOutcome parse_userinfo(std::string_view input, UrlRecord& url) {
  const std::size_t colon = input.find(':');
  url.username.clear();
  append_percent_encoded(url.username, input.substr(0, colon), EncodeSet::kUserinfo);
  if (colon != std::string_view::npos) {
    url.password.clear();
    append_percent_encoded(url.password, input.substr(colon + 1), EncodeSet::kUserinfo);
  }
  return ParseOutcome::kOk;
}

class Parser {
 public:
  Parser(std::string_view input, const Url* base, UrlRecord& url,
         std::optional<StateOverride> state_override)
      : input_(input),
        n_(static_cast<std::ptrdiff_t>(input.size())),
        base_(base),
        url_(url),
        override_(state_override),
        state_(state_override ? initial_state(*state_override) : State::kSchemeStart),
        special_(is_special_scheme(url.scheme)) {}

  ParseOutcome run() {
    for (p_ = 0;; ++p_) {
      const int c = p_ < n_ ? static_cast<unsigned char>(input_[p_]) : kEof;
      const std::optional<ParseOutcome> done = step(c);
      if (done) return *done;
      if (p_ >= n_) break;
    }
    return ParseOutcome::kOk;
  }

 private:
  int at(std::ptrdiff_t i) const { return i < n_ ? static_cast<unsigned char>(input_[i]) : kEof; }
  bool is_slash(int c) const { return c == '/' || (special_ && c == '\\'); }
  bool ends_authority(int c) const { return c == kEof || c == '?' || c == '#' || is_slash(c); }
  std::string_view rest() const { return p_ < n_ ? input_.substr(p_) : std::string_view(); }

  void set_scheme(std::string_view scheme) {
    url_.scheme = scheme;
    special_ = is_special_scheme(url_.scheme);
  }
  void start_query() {
    url_.has_query = true;
    url_.query.clear();
    state_ = State::kQuery;
  }
  void start_fragment() {
    url_.has_fragment = true;
    url_.fragment.clear();
    state_ = State::kFragment;
  }

  std::optional<ParseOutcome> step(int c);
  std::optional<ParseOutcome> scheme(int c);
  std::optional<ParseOutcome> authority(int c);
  std::optional<ParseOutcome> host(int c);
  std::optional<ParseOutcome> port(int c);
  std::optional<ParseOutcome> file(int c);
  std::optional<ParseOutcome> file_host(int c);
  void path(int c);
  void opaque_path(int c);
  void query(int c);

  std::string_view input_;
  std::ptrdiff_t n_;
  std::ptrdiff_t p_ = 0;
  const Url* base_;
  UrlRecord& url_;
  std::optional<StateOverride> override_;
  State state_;
  bool special_;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

std::optional<ParseOutcome> Parser::step(int c) {
  switch (state_) {
    case State::kSchemeStart:
      if (is_alpha(c)) {
        buffer_.push_back(to_lower(c));
        state_ = State::kScheme;
      } else if (!override_) {
        state_ = State::kNoScheme;
        --p_;
      } else {
        return ParseOutcome::kFailure;
      }
      return std::nullopt;

    case State::kScheme:
      return scheme(c);

    case State::kNoScheme:
      if (base_ == nullptr || (base_->has_opaque_path() && c != '#')) {
        return ParseOutcome::kFailure;
      }
      if (base_->has_opaque_path()) {
        set_scheme(base_->scheme());
        url_.opaque_path = true;
        url_.path = base_->pathname();
        copy_query(*base_, url_);
        start_fragment();
      } else {
        state_ = base_->scheme() == "file" ? State::kFile : State::kRelative;
        --p_;
      }
      return std::nullopt;

    case State::kSpecialRelativeOrAuthority:
      if (c == '/' && at(p_ + 1) == '/') {
        state_ = State::kSpecialAuthorityIgnoreSlashes;
        ++p_;
      } else {
        state_ = State::kRelative;
        --p_;
      }
      return std::nullopt;

    case State::kPathOrAuthority:
      if (c == '/') {
        state_ = State::kAuthority;
      } else {
        state_ = State::kPath;
        --p_;
      }
      return std::nullopt;

    case State::kRelative:
      set_scheme(base_->scheme());
      if (is_slash(c)) {
        state_ = State::kRelativeSlash;
      } else {
        copy_authority(*base_, url_);
        url_.path = base_->pathname();
        copy_query(*base_, url_);
        if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c != kEof) {
          url_.has_query = false;
          url_.query.clear();
          shorten_path(url_);
          state_ = State::kPath;
          --p_;
        }
      }
      return std::nullopt;

    case State::kRelativeSlash:
      if (special_ && (c == '/' || c == '\\')) {
        state_ = State::kSpecialAuthorityIgnoreSlashes;
      } else if (c == '/') {
        state_ = State::kAuthority;
      } else {
        copy_authority(*base_, url_);
        state_ = State::kPath;
        --p_;
      }
      return std::nullopt;

    case State::kSpecialAuthoritySlashes:
      state_ = State::kSpecialAuthorityIgnoreSlashes;
      if (c == '/' && at(p_ + 1) == '/') {
        ++p_;
      } else {
        --p_;
      }
      return std::nullopt;

    case State::kSpecialAuthorityIgnoreSlashes:
      if (c != '/' && c != '\\') {
        state_ = State::kAuthority;
        --p_;
      }
      return std::nullopt;

    case State::kAuthority:
      return authority(c);

    case State::kHost:
      return host(c);

    case State::kPort:
      return port(c);

    case State::kFile:
      return file(c);

    case State::kFileSlash:
      if (c == '/' || c == '\\') {
        state_ = State::kFileHost;
      } else {
        if (base_ != nullptr && base_->scheme() == "file") {
          url_.has_host = base_->has_host();
          url_.host = base_->hostname();
          const std::string_view base_first = first_segment(base_->pathname());
          if (!starts_with_windows_drive_letter(rest()) &&
              is_normalized_windows_drive_letter(base_first)) {
            url_.path.push_back('/');
            url_.path.append(base_first);
          }
        }
        state_ = State::kPath;
        --p_;
      }
      return std::nullopt;

    case State::kFileHost:
      return file_host(c);

    case State::kPathStart:
      if (special_) {
        state_ = State::kPath;
        if (c != '/' && c != '\\') --p_;
      } else if (!override_ && c == '?') {
        start_query();
      } else if (!override_ && c == '#') {
        start_fragment();
      } else if (c != kEof) {
        state_ = State::kPath;
        if (c != '/') --p_;
      } else if (override_ && !url_.has_host) {
        url_.path.push_back('/');
      }
      return std::nullopt;

    case State::kPath:
      path(c);
      return std::nullopt;

    case State::kOpaquePath:
      opaque_path(c);
      return std::nullopt;

    case State::kQuery:
      query(c);
      return std::nullopt;

    case State::kFragment:
      if (c != kEof) {
        // Everything left belongs to the fragment.
        append_percent_encoded(url_.fragment, rest(), EncodeSet::kFragment);
        p_ = n_ - 1;
      }
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<ParseOutcome> Parser::scheme(int c) {
  if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
    buffer_.push_back(to_lower(c));
    while (p_ + 1 < n_) {
      const char d = input_[p_ + 1];
      if (!is_alpha(d) && !is_digit(d) && d != '+' && d != '-' && d != '.') break;
      buffer_.push_back(to_lower(d));
      ++p_;
    }
    return std::nullopt;
  }
  if (c == ':') {
    if (override_) {
      if (special_ != is_special_scheme(buffer_)) return ParseOutcome::kRejected;
      if ((url_.includes_credentials() || url_.port) && buffer_ == "file") {
        return ParseOutcome::kRejected;
      }
      if (url_.scheme == "file" && url_.has_host && url_.host.empty()) {
        return ParseOutcome::kRejected;
      }
    }
    set_scheme(buffer_);
    if (override_) {
      if (url_.port && *url_.port == default_port(url_.scheme)) url_.port.reset();
      return ParseOutcome::kOk;
    }
    buffer_.clear();
    if (url_.scheme == "file") {
      state_ = State::kFile;
    } else if (special_ && base_ != nullptr && base_->scheme() == url_.scheme) {
      state_ = State::kSpecialRelativeOrAuthority;
    } else if (special_) {
      state_ = State::kSpecialAuthoritySlashes;
    } else if (at(p_ + 1) == '/') {
      state_ = State::kPathOrAuthority;
      ++p_;
    } else {
      url_.opaque_path = true;
      url_.path.clear();
      state_ = State::kOpaquePath;
    }
    return std::nullopt;
  }
  if (!override_) {
    buffer_.clear();
    state_ = State::kNoScheme;
    p_ = -1;
    return std::nullopt;
  }
  return ParseOutcome::kFailure;
}

std::optional<ParseOutcome> Parser::authority(int c) {
  if (!at_sign_seen_ && buffer_.empty()) {
    // Everything before the last "@" up to the end of the authority is userinfo; taking it in
    // one go gives what the byte-by-byte rules give ("@"s inside it end up as "%40").
    std::ptrdiff_t end = p_;
    std::ptrdiff_t last_at = -1;
    while (end < n_ && !ends_authority(static_cast<unsigned char>(input_[end]))) {
      if (input_[end] == '@') last_at = end;
      ++end;
    }
    if (last_at < 0) {
      state_ = State::kHost;
      --p_;
      return std::nullopt;
    }
    if (last_at + 1 == end) return ParseOutcome::kFailure;
    const std::string_view userinfo = input_.substr(p_, last_at - p_);
    const std::size_t colon = userinfo.find(':');
    append_percent_encoded(url_.username, userinfo.substr(0, colon), EncodeSet::kUserinfo);
    if (colon != std::string_view::npos) {
      append_percent_encoded(url_.password, userinfo.substr(colon + 1), EncodeSet::kUserinfo);
    }
    state_ = State::kHost;
    p_ = last_at;
    return std::nullopt;
  }
  if (c == '@') {
    if (at_sign_seen_) buffer_.insert(0, "%40");
    at_sign_seen_ = true;
    for (char b : buffer_) {
      if (b == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      append_percent_encoded_byte(password_token_seen_ ? url_.password : url_.username,
                                  static_cast<unsigned char>(b), EncodeSet::kUserinfo);
    }
    buffer_.clear();
  } else if (ends_authority(c)) {
    if (at_sign_seen_ && buffer_.empty()) return ParseOutcome::kFailure;
    p_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = State::kHost;
  } else {
    buffer_.push_back(static_cast<char>(c));
  }
  return std::nullopt;
}

std::optional<ParseOutcome> Parser::host(int c) {
  if (override_ && url_.scheme == "file") {
    --p_;
    state_ = State::kFileHost;
    return std::nullopt;
  }
  if (c == ':' && !inside_brackets_) {
    if (buffer_.empty()) return ParseOutcome::kFailure;
    if (override_ == StateOverride::kHostname) return ParseOutcome::kFailure;
    std::string parsed;
    if (!parse_host(buffer_, special_, parsed)) return ParseOutcome::kFailure;
    url_.has_host = true;
    url_.host = std::move(parsed);
    buffer_.clear();
    state_ = State::kPort;
    return std::nullopt;
  }
  if (ends_authority(c)) {
    --p_;
    if (special_ && buffer_.empty()) return ParseOutcome::kFailure;
    if (override_ && buffer_.empty() && (url_.includes_credentials() || url_.port)) {
      return ParseOutcome::kFailure;
    }
    std::string parsed;
    if (!parse_host(buffer_, special_, parsed)) return ParseOutcome::kFailure;
    url_.has_host = true;
    url_.host = std::move(parsed);
    buffer_.clear();
    state_ = State::kPathStart;
    if (override_) return ParseOutcome::kOk;
    return std::nullopt;
  }
  // Take the run up to the next character that needs a decision.
  std::ptrdiff_t end = p_;
  while (end < n_) {
    const auto d = static_cast<unsigned char>(input_[end]);
    if (ends_authority(d) || (d == ':' && !inside_brackets_)) break;
    if (d == '[') inside_brackets_ = true;
    if (d == ']') inside_brackets_ = false;
    ++end;
  }
  buffer_.append(input_.substr(p_, end - p_));
  p_ = end - 1;
  return std::nullopt;
}

std::optional<ParseOutcome> Parser::port(int c) {
  if (is_digit(c)) {
    buffer_.push_back(static_cast<char>(c));
    return std::nullopt;
  }
  if (ends_authority(c) || override_) {
    if (!buffer_.empty()) {
      std::uint16_t value;
      if (!parse_port(buffer_, value)) return ParseOutcome::kFailure;
      if (value == default_port(url_.scheme)) {
        url_.port.reset();
      } else {
        url_.port = value;
      }
      buffer_.clear();
      if (override_) return ParseOutcome::kOk;
    }
    if (override_) return ParseOutcome::kFailure;
    state_ = State::kPathStart;
    --p_;
    return std::nullopt;
  }
  return ParseOutcome::kFailure;
}

std::optional<ParseOutcome> Parser::file(int c) {
  set_scheme("file");
  url_.has_host = true;
  url_.host.clear();
  if (c == '/' || c == '\\') {
    state_ = State::kFileSlash;
  } else if (base_ != nullptr && base_->scheme() == "file") {
    url_.has_host = base_->has_host();
    url_.host = base_->hostname();
    url_.path = base_->pathname();
    copy_query(*base_, url_);
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != kEof) {
      url_.has_query = false;
      url_.query.clear();
      if (!starts_with_windows_drive_letter(rest())) {
        shorten_path(url_);
      } else {
        url_.path.clear();
      }
      state_ = State::kPath;
      --p_;
    }
  } else {
    state_ = State::kPath;
    --p_;
  }
  return std::nullopt;
}

std::optional<ParseOutcome> Parser::file_host(int c) {
  if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
    buffer_.push_back(static_cast<char>(c));
    return std::nullopt;
  }
  --p_;
  if (!override_ && is_windows_drive_letter(buffer_)) {
    // "file://C|/" names a drive, not a host; the path state picks up the buffer as it is.
    state_ = State::kPath;
  } else if (buffer_.empty()) {
    url_.has_host = true;
    url_.host.clear();
    if (override_) return ParseOutcome::kOk;
    state_ = State::kPathStart;
  } else {
    std::string parsed;
    if (!parse_host(buffer_, true, parsed)) return ParseOutcome::kFailure;
    if (parsed == "localhost") parsed.clear();
    url_.has_host = true;
    url_.host = std::move(parsed);
    if (override_) return ParseOutcome::kOk;
    buffer_.clear();
    state_ = State::kPathStart;
  }
  return std::nullopt;
}

void Parser::path(int c) {
  const bool slash = is_slash(c);
  if (c == kEof || slash || (!override_ && (c == '?' || c == '#'))) {
    if (is_double_dot(buffer_)) {
      shorten_path(url_);
      if (!slash) url_.path.push_back('/');
    } else if (is_single_dot(buffer_)) {
      if (!slash) url_.path.push_back('/');
    } else {
      if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
        buffer_[1] = ':';
      }
      url_.path.push_back('/');
      url_.path.append(buffer_);
    }
    buffer_.clear();
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    }
    return;
  }
  // Take the run up to the next delimiter in one go.
  std::ptrdiff_t end = p_ + 1;
  while (end < n_) {
    const char d = input_[end];
    if (d == '/' || (special_ && d == '\\') || (!override_ && (d == '?' || d == '#'))) break;
    ++end;
  }
  append_percent_encoded(buffer_, input_.substr(p_, end - p_), EncodeSet::kPath);
  p_ = end - 1;
}

void Parser::opaque_path(int c) {
  if (c == '?' || c == '#' || c == kEof) {
    // Trailing spaces would not survive a round trip through the serialisation.
    while (!url_.path.empty() && url_.path.back() == ' ') url_.path.pop_back();
    if (c == '?') start_query();
    if (c == '#') start_fragment();
    return;
  }
  std::ptrdiff_t end = p_ + 1;
  while (end < n_ && input_[end] != '?' && input_[end] != '#') ++end;
  append_percent_encoded(url_.path, input_.substr(p_, end - p_), EncodeSet::kC0Control);
  p_ = end - 1;
}

void Parser::query(int c) {
  if (c == kEof || (!override_ && c == '#')) {
    if (c == '#') start_fragment();
    return;
  }
  std::ptrdiff_t end = p_ + 1;
  while (end < n_ && (override_ || input_[end] != '#')) ++end;
  append_percent_encoded(url_.query, input_.substr(p_, end - p_),
                         special_ ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
  p_ = end - 1;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) { return default_port(scheme) != -2; }

int default_port(std::string_view scheme) {
  switch (scheme.size()) {
    case 2:
      return scheme == "ws" ? 80 : -2;
    case 3:
      if (scheme == "wss") return 443;
      if (scheme == "ftp") return 21;
      return -2;
    case 4:
      if (scheme == "http") return 80;
      if (scheme == "file") return -1;
      return -2;
    case 5:
      return scheme == "https" ? 443 : -2;
    default:
      return -2;
  }
}

ParseOutcome basic_parse(std::string_view input, const Url* base, UrlRecord& url,
                         std::optional<StateOverride> state_override) {
  std::string storage;
  const std::string_view cleaned = clean_input(input, !state_override, storage);
  if (state_override == StateOverride::kAuthority) return parse_userinfo(cleaned, url);
  return Parser(cleaned, base, url, state_override).run();
}

}  // namespace velkaris::url::detail
