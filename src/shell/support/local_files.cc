#include "shell/support/local_files.h"

#include "shell/support/brotli.h"

namespace velkaris::shell {

LocalFiles::LocalFiles(const std::vector<Asset>& assets) {
  for (const Asset& asset : assets) {
    File file;
    file.content_type = asset.content_type;
    Result<std::string> body = brotli_decompress(asset.brotli_data);
    if (body) {
      file.body = std::move(*body);
    } else {
      file.corrupt = true;
    }
    files_.insert_or_assign(asset.path, std::move(file));
  }
}

LocalResponse LocalFiles::serve(std::string_view path) const {
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path == "/") path = "/index.html";
  auto it = files_.find(path);
  if (it == files_.end()) return LocalResponse{404, "text/plain", "Not Found"};
  if (it->second.corrupt) return LocalResponse{500, "text/plain", "Internal Server Error"};
  return LocalResponse{200, it->second.content_type, it->second.body};
}

}  // namespace velkaris::shell
