// The application's own pages under the local origin: the built-in files, decompressed once
// when the application is built and served with their content types and no content security
// policy. Any other path is 404.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/common/context.h"
#include "shell/common/operation_types.h"

namespace velkaris::shell {

class LocalFiles {
 public:
  explicit LocalFiles(const std::vector<Asset>& assets);

  // `path` as the request has it ("/index.html", "/", "/main.js?v=2"); query and fragment are
  // ignored and "/" means "/index.html".
  LocalResponse serve(std::string_view path) const;

 private:
  struct File {
    std::string content_type;
    std::string body;
    bool corrupt = false;
  };
  std::map<std::string, File, std::less<>> files_;
};

}  // namespace velkaris::shell
