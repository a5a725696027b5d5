#include "shell/policy/page_permissions.h"

#include <string>

#include "url/url.h"

namespace velkaris::shell {
namespace {

constexpr std::array<std::string_view, kPagePermissionCount + 1> kNames = {
    "pointer-lock",
    "autoplay",
    "camera",
    "microphone",
    "screen-capture",
    "geolocation",
    "notifications",
    "clipboard-read",
    "device-info",
    "storage-access",
    "persistent-storage",
    "media-key-system",
    "midi-sysex",
    "sensors",
    "file-access",
    "local-fonts",
    "automatic-downloads",
    "window-management",
    "unknown",
};

}  // namespace

std::string_view page_permission_name(PagePermission permission) {
  return kNames[static_cast<std::size_t>(permission)];
}

Result<PagePermissionPolicy> PagePermissionPolicy::compile(
    std::span<const PagePermissionEntry> table, std::string_view site_url_pattern) {
  PagePermissionPolicy policy;
  std::array<bool, kPagePermissionCount> decided{};
  for (const PagePermissionEntry& entry : table) {
    const auto index = static_cast<std::size_t>(entry.permission);
    if (index >= kPagePermissionCount) {
      return make_error("a page permission table cannot grant " +
                        std::string(page_permission_name(entry.permission)) +
                        ": a request the engine does not name is always denied");
    }
    if (decided[index]) {
      return make_error("the page permission table decides " +
                        std::string(page_permission_name(entry.permission)) + " twice");
    }
    decided[index] = true;
    policy.site_grants_[index] = entry.site;
    policy.local_grants_[index] = entry.local;
  }
  for (std::size_t index = 0; index < kPagePermissionCount; ++index) {
    if (!decided[index]) {
      return make_error("the page permission table does not decide " + std::string(kNames[index]));
    }
  }
  auto pattern = urlpattern::compile_scope_pattern(site_url_pattern);
  if (!pattern) {
    return make_error("URL pattern \"" + std::string(site_url_pattern) +
                      "\" of the page permissions does not compile: " + pattern.error().message);
  }
  policy.site_ = std::move(*pattern);
  return policy;
}

PagePermissionPolicy::PageClass PagePermissionPolicy::classify(
    std::string_view url, const bridge::LocalOrigin& local_origin) const {
  const auto parsed = url::Url::parse(url);
  if (!parsed) return PageClass::kOther;
  if (bridge::is_local_page(*parsed, local_origin)) return PageClass::kLocal;
  if (site_ && site_->test(*parsed)) return PageClass::kSite;
  return PageClass::kOther;
}

bool PagePermissionPolicy::allows(const PagePermissionRequest& request,
                                  const bridge::LocalOrigin& local_origin) const {
  const auto index = static_cast<std::size_t>(request.permission);
  if (index >= kPagePermissionCount) return false;
  // A frame of the site inside another origin's page is that page's content: the player sees
  // the other page, so it gets nothing either.
  if (classify(request.top_level_url, local_origin) == PageClass::kOther) return false;
  switch (classify(request.requesting_url, local_origin)) {
    case PageClass::kSite:
      return site_grants_[index];
    case PageClass::kLocal:
      return local_grants_[index];
    case PageClass::kOther:
      return false;
  }
  return false;
}

bool PagePermissionPolicy::opens_in_browser(const NewWindowRequest& request,
                                            const bridge::LocalOrigin& local_origin) const {
  // Without a gesture it is a page opening windows by itself: pop-ups, never the player's wish.
  if (!request.user_gesture) return false;
  if (classify(request.top_level_url, local_origin) == PageClass::kOther) return false;
  if (classify(request.requesting_url, local_origin) == PageClass::kOther) return false;
  const auto target = url::Url::parse(request.target_url);
  if (!target) return false;
  // Only what a browser shows as a web page: no file:, javascript:, data: or other schemes a
  // page could use to reach the player's programs through the launcher.
  // The local origin is served to the application's own windows only.
  if (bridge::is_local_page(*target, local_origin)) return false;
  return target->scheme() == "https" || target->scheme() == "http";
}

}  // namespace velkaris::shell
