#include "shell/policy/permissions.h"

#include <optional>

#include "url/url.h"

namespace velkaris::shell::bridge {
namespace {

Result<std::vector<Glob>> compile_globs(const std::vector<std::string>& patterns) {
  std::vector<Glob> globs;
  for (const std::string& pattern : patterns) {
    globs.push_back(VELKARIS_TRY(Glob::compile(pattern)));
  }
  return globs;
}

Result<std::map<std::string, std::vector<Grant>, std::less<>>> compile_table(
    const std::map<std::string, std::vector<GrantSpec>, std::less<>>& specs) {
  std::map<std::string, std::vector<Grant>, std::less<>> table;
  for (const auto& [operation, grant_specs] : specs) {
    std::vector<Grant>& grants = table[operation];
    for (const GrantSpec& spec : grant_specs) {
      Grant grant;
      grant.page = spec.page;
      if (spec.page == PageKind::kRemote) {
        auto pattern = urlpattern::compile_scope_pattern(spec.url_pattern);
        if (!pattern) {
          return make_error("URL pattern \"" + spec.url_pattern + "\" of " + operation +
                            " does not compile: " + pattern.error().message);
        }
        grant.url = std::move(*pattern);
      }
      auto windows = compile_globs(spec.window_patterns);
      if (!windows) return make_error(windows.error().message + " (" + operation + ")");
      auto webviews = compile_globs(spec.webview_patterns);
      if (!webviews) return make_error(webviews.error().message + " (" + operation + ")");
      grant.windows = std::move(*windows);
      grant.webviews = std::move(*webviews);
      grants.push_back(std::move(grant));
    }
  }
  return table;
}

bool any_matches(const std::vector<Glob>& globs, std::string_view label) {
  for (const Glob& glob : globs) {
    if (glob.matches(label)) return true;
  }
  return false;
}

}  // namespace

Result<PermissionSet> PermissionSet::compile(const PermissionSpec& spec) {
  PermissionSet set;
  set.allowed_ = VELKARIS_TRY(compile_table(spec.allowed));
  set.denied_ = VELKARIS_TRY(compile_table(spec.denied));
  return set;
}

std::vector<const Grant*> PermissionSet::matching(const std::vector<Grant>& grants,
                                                  const CallSite& site, bool local) {
  std::vector<const Grant*> kept;
  std::optional<url::Url> url;
  bool url_parsed = false;
  for (const Grant& grant : grants) {
    if (!any_matches(grant.webviews, site.webview_label) &&
        !any_matches(grant.windows, site.window_label)) {
      continue;
    }
    if (grant.page == PageKind::kLocal) {
      if (local) kept.push_back(&grant);
      continue;
    }
    if (local || !grant.url) continue;
    if (!url_parsed) {
      url = url::Url::parse(site.url);
      url_parsed = true;
    }
    // An address the URL parser rejects is no page of any site.
    if (url && grant.url->test(*url)) kept.push_back(&grant);
  }
  return kept;
}

AccessDecision PermissionSet::check(const CallSite& site, const LocalOrigin& local_origin) const {
  if (!is_service_operation(site.operation)) return AccessDecision{true, {}};
  const bool local = is_local_page(site.url, local_origin);
  if (auto denied = denied_.find(site.operation); denied != denied_.end()) {
    if (!matching(denied->second, site, local).empty()) return AccessDecision{};
  }
  auto allowed = allowed_.find(site.operation);
  if (allowed == allowed_.end()) return AccessDecision{};
  std::vector<const Grant*> grants = matching(allowed->second, site, local);
  if (grants.empty()) return AccessDecision{};
  return AccessDecision{true, std::move(grants)};
}

PermissionSpec permission_spec(std::span<const PermissionEntry> table,
                               std::string_view remote_url_pattern) {
  PermissionSpec spec;
  for (const PermissionEntry& entry : table) {
    std::vector<GrantSpec>& grants = spec.allowed[std::string(entry.operation)];
    for (const GrantEntry& grant : entry.grants) {
      GrantSpec text;
      text.page = grant.page;
      if (grant.page == PageKind::kRemote) text.url_pattern = std::string(remote_url_pattern);
      text.window_patterns.emplace_back(grant.window_pattern);
      grants.push_back(std::move(text));
    }
  }
  return spec;
}

}  // namespace velkaris::shell::bridge
