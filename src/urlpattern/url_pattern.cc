#include "urlpattern/url_pattern.h"

#include "base/utf8.h"
#include "url/url.h"
#include "urlpattern/compiled_pattern.h"
#include "urlpattern/constructor_string.h"
#include "urlpattern/init.h"
#include "urlpattern/pattern_limits.h"

namespace velkaris::urlpattern {
namespace {

using detail::CompiledPattern;

// Component values of an input, viewing strings owned elsewhere.
using Values = std::array<std::string_view, kComponentCount>;

Values values_of(const url::Url& url) {
  Values v;
  v[static_cast<std::size_t>(Component::kProtocol)] = url.scheme();
  v[static_cast<std::size_t>(Component::kUsername)] = url.username();
  v[static_cast<std::size_t>(Component::kPassword)] = url.password();
  v[static_cast<std::size_t>(Component::kHostname)] = url.hostname();
  v[static_cast<std::size_t>(Component::kPort)] = url.port();
  v[static_cast<std::size_t>(Component::kPathname)] = url.pathname();
  v[static_cast<std::size_t>(Component::kSearch)] = url.raw_query().value_or("");
  v[static_cast<std::size_t>(Component::kHash)] = url.raw_fragment().value_or("");
  return v;
}

Values values_of(const Init& init) {
  Values v;
  for (Component c : kAllComponents) {
    v[static_cast<std::size_t>(c)] = init[c] ? std::string_view(*init[c]) : std::string_view();
  }
  return v;
}

bool test_values(const CompiledPattern& pattern, const Values& values) {
  for (std::size_t i = 0; i < kComponentCount; ++i) {
    if (!pattern.components[i].test(values[i])) return false;
  }
  return true;
}

std::optional<Match> exec_values(const CompiledPattern& pattern, const Values& values) {
  Match match;
  for (std::size_t i = 0; i < kComponentCount; ++i) {
    if (!pattern.components[i].exec(values[i], &match.components[i])) return std::nullopt;
  }
  return match;
}

std::optional<url::Url> parse_input(std::string_view input,
                                    std::optional<std::string_view> base_url) {
  if (!base::utf8::is_valid(input)) return std::nullopt;
  if (!base_url) return url::Url::parse(input);
  if (!base::utf8::is_valid(*base_url)) return std::nullopt;
  std::optional<url::Url> base = url::Url::parse(*base_url);
  if (!base) return std::nullopt;
  return url::Url::parse(input, &*base);
}

}  // namespace

std::string_view component_name(Component component) {
  static constexpr std::array<std::string_view, kComponentCount> kNames{
      "protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"};
  return kNames[static_cast<std::size_t>(component)];
}

std::optional<std::string>& Init::operator[](Component component) {
  switch (component) {
    case Component::kProtocol:
      return protocol;
    case Component::kUsername:
      return username;
    case Component::kPassword:
      return password;
    case Component::kHostname:
      return hostname;
    case Component::kPort:
      return port;
    case Component::kPathname:
      return pathname;
    case Component::kSearch:
      return search;
    case Component::kHash:
      break;
  }
  return hash;
}

const std::optional<std::string>& Init::operator[](Component component) const {
  return const_cast<Init&>(*this)[component];
}

const std::string* ComponentMatch::group(std::string_view name) const {
  for (const Group& g : groups) {
    if (g.name == name) return g.value ? &*g.value : nullptr;
  }
  return nullptr;
}

UrlPattern::UrlPattern(std::shared_ptr<const detail::CompiledPattern> impl)
    : impl_(std::move(impl)) {}

base::Result<UrlPattern> UrlPattern::compile(std::string_view pattern, Options options) {
  VELKARIS_TRY(detail::check_pattern_text(pattern));
  Init init = VELKARIS_TRY(detail::parse_constructor_string(pattern));
  if (!init.protocol) {
    return base::Error{"Pattern " + detail::quote(pattern) +
                       " has no protocol; give a base URL or start with e.g. \"https://\""};
  }
  return compile(init, options);
}

base::Result<UrlPattern> UrlPattern::compile(std::string_view pattern, std::string_view base_url,
                                             Options options) {
  VELKARIS_TRY(detail::check_pattern_text(pattern));
  Init init = VELKARIS_TRY(detail::parse_constructor_string(pattern));
  init.base_url = std::string(base_url);
  return compile(init, options);
}

base::Result<UrlPattern> UrlPattern::compile(const Init& init, Options options) {
  return UrlPattern(VELKARIS_TRY(detail::compile_init(init, options)));
}

const std::string& UrlPattern::pattern_string(Component component) const {
  return (*impl_)[component].pattern_string();
}

bool UrlPattern::has_regexp_groups() const {
  for (const auto& component : impl_->components) {
    if (component.has_regexp_groups()) return true;
  }
  return false;
}

bool UrlPattern::test(std::string_view url, std::optional<std::string_view> base_url) const {
  std::optional<url::Url> parsed = parse_input(url, base_url);
  return parsed && test(*parsed);
}

bool UrlPattern::test(const Init& input) const {
  base::Result<Init> processed = detail::process_init(input, detail::InitType::kUrl);
  return processed && test_values(*impl_, values_of(processed.value()));
}

bool UrlPattern::test(const url::Url& url) const { return test_values(*impl_, values_of(url)); }

std::optional<Match> UrlPattern::exec(std::string_view url,
                                      std::optional<std::string_view> base_url) const {
  std::optional<url::Url> parsed = parse_input(url, base_url);
  if (!parsed) return std::nullopt;
  return exec(*parsed);
}

std::optional<Match> UrlPattern::exec(const Init& input) const {
  base::Result<Init> processed = detail::process_init(input, detail::InitType::kUrl);
  if (!processed) return std::nullopt;
  return exec_values(*impl_, values_of(processed.value()));
}

std::optional<Match> UrlPattern::exec(const url::Url& url) const {
  return exec_values(*impl_, values_of(url));
}

}  // namespace velkaris::urlpattern
