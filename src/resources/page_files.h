// The fallback local page's files, Brotli-compressed as the program stores them.
#pragma once

#include <span>
#include <string_view>

namespace velkaris::resources {

struct PageFile {
  std::string_view path;          // "/index.html"
  std::string_view content_type;  // "text/html"
  std::string_view brotli_data;
};

std::span<const PageFile> page_files();

}  // namespace velkaris::resources
