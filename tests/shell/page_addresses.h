// Addresses of the site https://play.example.com and of the local origin velkaris://localhost,
// and look-alikes of both that belong to neither: what every check of "is this the game's page"
// must tell apart.
#pragma once

#include <string>
#include <vector>

namespace velkaris::shell::testing {

// Pages that are the game site's own or the application's own.
inline const std::vector<std::string> kPermittedPages = {
    "velkaris://localhost/index.html",
    "velkaris://localhost/",
    "velkaris://localhost/assets/corvane.svg?x=1#top",
    "https://play.example.com/vlks/client/login.php",
    "https://play.example.com/vlks/client/login.php?is_client=1",
    "https://play.example.com/vlks/game.php?is_client=1&domain=s12#lobby",
    "https://play.example.com/",
    "https://play.example.com",
    "https://PLAY.example.com:443/a/b/c",
    "https://play.example.com/deep/path/to/a/page.html?q=1",
};

// Pages that must get nothing.
inline const std::vector<std::string> kRefusedPages = {
    "https://www.example.com/",                           // another host of the domain
    "https://example.com/",                               // the bare domain
    "https://cdn.play.example.com/",                      // a subdomain of the site
    "http://play.example.com/vlks/client/login.php",      // another scheme
    "wss://play.example.com/",                            // another scheme
    "https://play.example.com:8443/",                     // another port
    "https://play.example.com.evil.com/",                 // look-alike host
    "https://playexample.com/",                           // look-alike host
    "https://play.example.com@evil.example/",             // userinfo trick
    "https://play.example.com:443@evil.example/",         // userinfo trick with a port
    "https://evil.example/https://play.example.com/",     // the site in the path
    "https://evil.example/?u=https://play.example.com/",  // the site in the query
    "velkaris://localhost.evil.com/index.html",           // look-alike local host
    "velkaris://velkaris.localhost/",                     // another local-looking host
    "https://evil.com/velkaris://localhost/index.html",   // the local origin in the path
    "velkaris://localhost:8080/index.html",               // the local origin with a port
    "velkaris://player@localhost/index.html",             // the local origin with userinfo
    "http://localhost/index.html",                        // another scheme on localhost
    "http://velkaris.localhost/index.html",               // the other engines' local origin
    "file:///home/player/game.html",                      // file-system names
    "file://play.example.com/vlks/game.php",              // file URL naming the site
    "/vlks/game.php",                                     // not a URL at all
    "about:blank",
    "about:srcdoc",
    "data:text/html,<script>1</script>",
    "blob:https://play.example.com/0b7c1d2e-1111-2222-3333-444455556666",
    "javascript:alert(1)",
    "",
};

}  // namespace velkaris::shell::testing
