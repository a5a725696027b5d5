// The origin under which the application serves its own pages. Pages there are "local"; every
// other page, however its address looks, is remote.
#pragma once

#include <string_view>

namespace velkaris::url {
class Url;
}

namespace velkaris::shell::bridge {

struct LocalOrigin {
  std::string_view scheme;
  std::string_view host;
  // "scheme://host", the root of the local pages.
  std::string_view root;
};

// Engines that let an application own a custom scheme serve the pages there.
inline constexpr LocalOrigin kCustomSchemeLocalOrigin{"velkaris", "localhost",
                                                      "velkaris://localhost"};
// Engines that only intercept http requests for a reserved host name.
inline constexpr LocalOrigin kHttpLocalOrigin{"http", "velkaris.localhost",
                                              "http://velkaris.localhost"};

// True when `url` has exactly the scheme and host of `origin` and no port of its own. Userinfo,
// a longer host that merely starts with the local host, or the local origin appearing later in
// the address do not count.
bool is_local_page(const url::Url& url, const LocalOrigin& origin);
bool is_local_page(std::string_view url, const LocalOrigin& origin);

}  // namespace velkaris::shell::bridge
