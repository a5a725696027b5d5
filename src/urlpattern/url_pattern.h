// URL patterns as the web platform defines them ("URLPattern"): a pattern per URL component
// (protocol, username, password, hostname, port, pathname, search, hash), each written in
// pattern syntax — fixed text, ":name" groups, "*" wildcards, "(regexp)" groups, "{...}"
// groups and the "?", "*", "+" modifiers — and compiled to a regular expression.
//
//   auto pattern = UrlPattern::compile("https://game.example/vlks/:page.php");
//   if (!pattern) log(pattern.error().message);
//   else if (auto m = pattern->exec("https://game.example/vlks/game.php"))
//     use((*m)[Component::kPathname].group("page"));  // "game"
//
// Errors: nothing throws. compile() returns a base::Result<UrlPattern> (base/result.h): either a
// pattern or an Error whose message says what is wrong with the pattern. Matching never fails
// loudly: an input that does not parse as a URL, or whose components cannot be canonicalised,
// simply does not match.
//
// Threads: a compiled UrlPattern is immutable; test() and exec() may run concurrently on one
// pattern. Copies share the compiled form.
//
// Text is UTF-8. A pattern with invalid UTF-8 does not compile; an input with invalid UTF-8
// does not match.
//
// Regexp groups ("(\d+)") use script regular expression syntax with the "v" flag, run by
// PCRE2 after a translation: set operations, "\q{...}", "\p{RGI_Emoji}" and the other emoji
// properties of strings, named groups, lookbehinds of varying length, and with ignore_case
// classes compared by case folding ("\p{Lu}" matches "a"). A named group inside a regexp
// group takes a place in the component's group list like any other capture: the list is
// filled by position. What the translation cannot express is a compile error that says so:
//  - a lone surrogate escape ("\uD800"): UTF-8 text cannot hold one;
//  - a lookbehind of varying length that captures or refers back to a group;
//  - a property outside PCRE2's tables (PCRE2 10.42: Unicode 14).
// The emoji properties of strings follow Unicode emoji 15.0 (Debian's unicode-data), so
// sequences added since do not match them. Matching has limits: a pattern that would
// backtrack for too long, or whose lookbehinds of varying length would need over 500
// searches (or a million candidate ends) for one input, reports no match.
//
// Limits: pattern text over 64 KiB, or over 1000 groups in one component, does not compile.
// See docs/urlpattern.md.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velkaris::url {
class Url;
}

namespace velkaris::urlpattern {

enum class Component {
  kProtocol,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
};
inline constexpr std::size_t kComponentCount = 8;
inline constexpr std::array<Component, kComponentCount> kAllComponents{
    Component::kProtocol, Component::kUsername, Component::kPassword, Component::kHostname,
    Component::kPort,     Component::kPathname, Component::kSearch,   Component::kHash};
// "protocol", "username", ...
std::string_view component_name(Component component);

// A URL split into components (the web platform's URLPatternInit). Unset members mean
// "not given"; what that implies depends on the use:
//  - compiling: an unset component becomes "*" unless base_url provides it;
//  - matching: an unset component is the empty string unless base_url provides it.
// Protocol may carry a trailing ":", search a leading "?" and hash a leading "#".
struct Init {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  std::optional<std::string> base_url;

  std::optional<std::string>& operator[](Component component);
  const std::optional<std::string>& operator[](Component component) const;
};

struct Options {
  // Letters match regardless of case in the pathname, search and hash components.
  bool ignore_case = false;
};

struct Group {
  std::string name;  // the ":name", or "0", "1", ... for unnamed groups and wildcards
  std::optional<std::string> value;  // empty when an optional group did not take part
};

// How one component matched.
struct ComponentMatch {
  std::string input;          // the canonical component value that was matched
  std::vector<Group> groups;  // in pattern order

  // The group's value; nullptr when there is no such group or it did not take part.
  const std::string* group(std::string_view name) const;
};

struct Match {
  std::array<ComponentMatch, kComponentCount> components;

  const ComponentMatch& operator[](Component component) const {
    return components[static_cast<std::size_t>(component)];
  }
};

namespace detail {
struct CompiledPattern;
}

class UrlPattern {
 public:
  // A constructor string such as "https://*.example.com/:path*?q=*". Components left out
  // after the ones written default to "*". Without a base URL the string must start with a
  // protocol.
  static base::Result<UrlPattern> compile(std::string_view pattern, Options options = {});
  // A constructor string resolved against `base_url`, which supplies the components the
  // string leaves out ("/api/*" with base "https://example.com").
  static base::Result<UrlPattern> compile(std::string_view pattern, std::string_view base_url,
                                          Options options = {});
  // A component dictionary.
  static base::Result<UrlPattern> compile(const Init& init, Options options = {});

  // The normalised pattern text of each component.
  const std::string& pattern_string(Component component) const;
  const std::string& protocol() const { return pattern_string(Component::kProtocol); }
  const std::string& username() const { return pattern_string(Component::kUsername); }
  const std::string& password() const { return pattern_string(Component::kPassword); }
  const std::string& hostname() const { return pattern_string(Component::kHostname); }
  const std::string& port() const { return pattern_string(Component::kPort); }
  const std::string& pathname() const { return pattern_string(Component::kPathname); }
  const std::string& search() const { return pattern_string(Component::kSearch); }
  const std::string& hash() const { return pattern_string(Component::kHash); }
  // True when some component uses a "(regexp)" group.
  bool has_regexp_groups() const;

  // A URL string, resolved against `base_url` when given. An unparsable URL (or base) is false.
  bool test(std::string_view url, std::optional<std::string_view> base_url = std::nullopt) const;
  // A component dictionary; its base_url, when set, fills in the components left unset.
  bool test(const Init& input) const;
  bool test(const url::Url& url) const;

  std::optional<Match> exec(std::string_view url,
                            std::optional<std::string_view> base_url = std::nullopt) const;
  std::optional<Match> exec(const Init& input) const;
  std::optional<Match> exec(const url::Url& url) const;

 private:
  explicit UrlPattern(std::shared_ptr<const detail::CompiledPattern> impl);
  std::shared_ptr<const detail::CompiledPattern> impl_;
};

// A permission scope for the host bridge: a constructor string compiled with the client's
// defaults for scopes. Where the string leaves the search or hash out, or writes them empty,
// they become "*"; a missing, empty or "/" pathname becomes "*". So "https://game.example/*"
// and "https://game.example" both cover every page of that origin with any query and
// fragment, while scheme, host and port must match exactly as written.
base::Result<UrlPattern> compile_scope_pattern(std::string_view pattern, Options options = {});

}  // namespace velkaris::urlpattern
