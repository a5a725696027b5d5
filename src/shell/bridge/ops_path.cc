// Path computations for pages. Nothing here touches the file system: the operations only work
// out names, so they open no file-system access.
#include <cctype>
#include <filesystem>

#include "shell/backend.h"
#include "shell/bridge/operations.h"
#include "shell/file_system.h"
#include "shell/runtime.h"

namespace velkaris::shell::bridge {
namespace {

namespace fs = std::filesystem;

// "AppData", "app_data" and "appdata" all name the same folder.
std::string folded(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '_' || c == '-') continue;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

struct NamedBase {
  std::string_view name;
  BaseDirectory base;
  std::string_view below_app;  // for the application's own folders: "" (none) or a sub-path
  bool app = false;
};

constexpr NamedBase kBases[] = {
    {"audio", BaseDirectory::kAudio, "", false},
    {"cache", BaseDirectory::kCache, "", false},
    {"config", BaseDirectory::kConfig, "", false},
    {"data", BaseDirectory::kData, "", false},
    {"localdata", BaseDirectory::kLocalData, "", false},
    {"desktop", BaseDirectory::kDesktop, "", false},
    {"document", BaseDirectory::kDocument, "", false},
    {"download", BaseDirectory::kDownload, "", false},
    {"home", BaseDirectory::kHome, "", false},
    {"picture", BaseDirectory::kPicture, "", false},
    {"public", BaseDirectory::kPublic, "", false},
    {"runtime", BaseDirectory::kRuntime, "", false},
    {"temp", BaseDirectory::kTemp, "", false},
    {"template", BaseDirectory::kTemplate, "", false},
    {"video", BaseDirectory::kVideo, "", false},
    {"appconfig", BaseDirectory::kConfig, "", true},
    {"appdata", BaseDirectory::kData, "", true},
    {"applocaldata", BaseDirectory::kLocalData, "", true},
    {"appcache", BaseDirectory::kCache, "", true},
    {"applog", BaseDirectory::kLocalData, "logs", true},
};

Result<fs::path> base_directory(OperationCall& call) {
  auto name = VELKARIS_TRY(call.args.string("directory"));
  const std::string key = folded(name);
  for (const NamedBase& base : kBases) {
    if (base.name != key) continue;
    auto path = VELKARIS_TRY(call.backend().base_directory(base.base));
    if (!base.app) return path;
    fs::path app = path / path_from_utf8(call.runtime.context().config.identifier);
    if (!base.below_app.empty()) app /= path_from_utf8(base.below_app);
    return app;
  }
  return call.args.error("directory", "unknown base directory `" + name + "`");
}

// Lexical normalisation with the platform's separator and without a trailing one
// ("a/b/" -> "a/b"), "." for nothing.
std::string normalized(const fs::path& path) {
  fs::path normal = path.lexically_normal().make_preferred();
  std::string text = utf8_of(normal);
  const std::size_t root_size = utf8_of(normal.root_path()).size();
  while (text.size() > 1 && text.back() == fs::path::preferred_separator &&
         text.size() > root_size) {
    text.pop_back();
  }
  return text.empty() ? "." : text;
}

// The path a page's text names, normalised as above.
fs::path normalized_path(const std::string& text) {
  return path_from_utf8(normalized(path_from_utf8(text)));
}

}  // namespace

void add_path_operations(OperationTable& t) {
  t["path|base_directory"] = [](OperationCall& call) -> Result<Json> {
    auto path = VELKARIS_TRY(base_directory(call));
    return Json(utf8_of(path));
  };
  t["path|resolve_directory"] = [](OperationCall& call) -> Result<Json> {
    auto base = VELKARIS_TRY(base_directory(call));
    auto relative = VELKARIS_TRY(call.args.optional_string("path"));
    fs::path path = base;
    if (relative && !relative->empty()) {
      const fs::path below = path_from_utf8(*relative);
      // Not only absolute paths: on Windows "/etc" and "D:etc" are not absolute, yet joining
      // either replaces the base's root.
      if (below.has_root_path()) {
        return call.args.error("path", "path must be relative to the base directory");
      }
      path /= below;
    }
    return Json(normalized(path));
  };
  t["path|join"] = [](OperationCall& call) -> Result<Json> {
    auto parts = VELKARIS_TRY(call.args.array("paths"));
    fs::path path;
    for (const Json& part : parts) {
      if (!part.is_string()) {
        return call.args.error("paths",
                               "invalid type: " + describe_value(part) + ", expected a string");
      }
      path /= path_from_utf8(part.get_ref<const std::string&>());
    }
    return Json(normalized(path));
  };
  t["path|normalize"] = [](OperationCall& call) -> Result<Json> {
    auto path = VELKARIS_TRY(call.args.string("path"));
    return Json(normalized(path_from_utf8(path)));
  };
  t["path|dirname"] = [](OperationCall& call) -> Result<Json> {
    auto path = VELKARIS_TRY(call.args.string("path"));
    const fs::path parent = normalized_path(path).parent_path();
    if (parent.empty()) return make_error("path \"" + path + "\" has no parent");
    return Json(utf8_of(parent));
  };
  t["path|basename"] = [](OperationCall& call) -> Result<Json> {
    auto path = VELKARIS_TRY(call.args.string("path"));
    auto ext = VELKARIS_TRY(call.args.optional_string("ext"));
    std::string name = utf8_of(normalized_path(path).filename());
    if (name.empty() || name == "." || name == "..") {
      return make_error("path \"" + path + "\" has no base name");
    }
    if (ext && name.size() > ext->size() && name.ends_with(*ext)) {
      name.resize(name.size() - ext->size());
    }
    return Json(name);
  };
  t["path|extname"] = [](OperationCall& call) -> Result<Json> {
    auto path = VELKARIS_TRY(call.args.string("path"));
    const std::string extension = utf8_of(normalized_path(path).extension());
    if (extension.size() <= 1) return make_error("path \"" + path + "\" has no extension");
    return Json(extension.substr(1));
  };
  t["path|is_absolute"] = [](OperationCall& call) -> Result<Json> {
    auto path = VELKARIS_TRY(call.args.string("path"));
    return Json(path_from_utf8(path).is_absolute());
  };
}

}  // namespace velkaris::shell::bridge
