// The permission set of the host bridge and its access check.
//
// The set is compiled once, when the application is assembled, and read-only afterwards; the
// check runs for every call of a service operation, with the calling frame's address as the
// host knows it (never an address the page reports about itself).
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/common/result.h"
#include "shell/policy/glob.h"
#include "shell/policy/local_origin.h"
#include "urlpattern/url_pattern.h"

namespace velkaris::shell::bridge {

enum class PageKind { kLocal, kRemote };

// A grant as written in a table, before compilation. Remote grants in a table take the pattern
// given to compile_permission_table().
struct GrantEntry {
  PageKind page;
  std::string_view window_pattern;
};

struct PermissionEntry {
  std::string_view operation;
  std::array<GrantEntry, 2> grants;
};

// A grant in text form.
struct GrantSpec {
  PageKind page = PageKind::kLocal;
  std::string url_pattern;  // remote grants only
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
};

struct PermissionSpec {
  std::map<std::string, std::vector<GrantSpec>, std::less<>> allowed;
  std::map<std::string, std::vector<GrantSpec>, std::less<>> denied;
};

struct Grant {
  PageKind page = PageKind::kLocal;
  std::optional<urlpattern::UrlPattern> url;  // set for remote grants
  std::vector<Glob> windows;
  std::vector<Glob> webviews;
};

// Who is calling: the operation, the calling window and web view, and the frame's address.
struct CallSite {
  std::string_view operation;
  std::string_view window_label;
  std::string_view webview_label;
  std::string_view url;
};

struct AccessDecision {
  bool allowed = false;
  std::vector<const Grant*> grants;  // the matching grants of an allowed call
};

class PermissionSet {
 public:
  // An error naming the operation and the pattern that did not compile.
  static Result<PermissionSet> compile(const PermissionSpec& spec);

  AccessDecision check(const CallSite& site, const LocalOrigin& local_origin) const;

  bool allows_somewhere(std::string_view operation) const {
    return allowed_.find(operation) != allowed_.end();
  }
  std::size_t allowed_count() const { return allowed_.size(); }
  std::size_t denied_count() const { return denied_.size(); }

 private:
  using Table = std::map<std::string, std::vector<Grant>, std::less<>>;
  static std::vector<const Grant*> matching(const std::vector<Grant>& grants, const CallSite& site,
                                            bool local);
  Table allowed_;
  Table denied_;
};

// The text form of a permission table whose remote grants use `remote_url_pattern`.
PermissionSpec permission_spec(std::span<const PermissionEntry> table,
                               std::string_view remote_url_pattern);

// Application commands are named without a family; service operations as "<family>|<name>".
inline bool is_service_operation(std::string_view name) {
  return name.find('|') != std::string_view::npos;
}

}  // namespace velkaris::shell::bridge
