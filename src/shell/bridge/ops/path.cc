// Path computations for pages. Nothing here touches the file system: the operations only work
// out names, so they open no file-system access.
#include <cctype>

#include "shell/backend/backend.h"
#include "shell/bridge/host_services.h"
#include "shell/bridge/operations.h"
#include "shell/support/file_system.h"

namespace velkaris::shell::bridge {
namespace {

// "AppData", "app_data" and "appdata" all name the same folder.
std::string folded(std::string_view name) {
  // The result is what kBases is searched with, so a caller's "App-Config" and "app_config" both
  // arrive there as "appconfig".
  std::string out;
  for (char c : name) {
    if (c == '_' || c == '-') continue;
    // std::tolower is undefined for negative values, which a plain char holds for non-ASCII bytes
    // where char is signed; hence the cast to unsigned char first.
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

// One row of the lookup table. A plain row and an application row may share a base: "data" and
// "appdata" both use kData, and only `app` makes the second go on to the application's own folder.
struct NamedBase {
  std::string_view name;
  BaseDirectory base;
  std::string_view below_app;  // for the application's own folders: "" (none) or a sub-path
  bool app = false;
};

// Names here must already be in folded form, lower case without '_' or '-'. They are compared with
// a folded key, so a row spelled "app_log" would never match.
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

// Finds the row for the "directory" argument and asks the backend for its path. For application
// rows the configured identifier is appended, then any sub-path: "AppLog" folds to "applog" and
// gives the local data folder, then the identifier, then "logs".
Result<std::string> base_directory(OperationCall& call) {
  auto name = VELKARIS_TRY(call.args.string("directory"));
  const std::string key = folded(name);
  for (const NamedBase& base : kBases) {
    if (base.name != key) continue;
    auto path = VELKARIS_TRY(call.backend().base_directory(base.base));
    if (!base.app) return path;
    std::string app = join_path(path, call.services.context().config.identifier);
    if (!base.below_app.empty()) app = join_path(app, base.below_app);
    return app;
  }
  // The message quotes the name as the page wrote it, not the folded key.
  return call.args.error("directory", "unknown base directory `" + name + "`");
}

// Lexical normalisation with the platform's separator and without a trailing one
// ("a/b/" -> "a/b"), "." for nothing.
std::string normalized(std::string_view path) {
  std::string text = normal_path(path);
  // The root is measured on the already normalised text, so both sizes in the loop refer to the
  // same string. The loop never cuts into the root: if it is "C:\", three characters, stripping
  // stops at three, and a lone "/" stays because the size must exceed one.
  const std::size_t root_size = root_of(text).size();
  while (text.size() > 1 && text.back() == kPreferredSeparator && text.size() > root_size) {
    text.pop_back();
  }
  return text.empty() ? "." : text;
}

}  // namespace

void add_path_operations(OperationTable& t) {
  t["path|base_directory"] = [](OperationCall& call) -> Result<Json> {
    auto path = VELKARIS_TRY(base_directory(call));
    return Json(path);
  };
  t["path|resolve_directory"] = [](OperationCall& call) -> Result<Json> {
    auto base = VELKARIS_TRY(base_directory(call));
    auto relative = VELKARIS_TRY(call.args.optional_string("path"));
    std::string path = base;
    // A missing path and an empty one mean the same: the base directory itself, normalised.
    if (relative && !relative->empty()) {
      // Not only absolute paths: on Windows "/etc" and "D:etc" are not absolute, yet joining
      // either replaces the base's root.
      if (has_root(*relative)) {
        return call.args.error("path", "path must be relative to the base directory");
      }
      path = join_path(path, *relative);
    }
    return Json(normalized(path));
  };
  t["path|join"] = [](OperationCall& call) -> Result<Json> {
    auto parts = VELKARIS_TRY(call.args.array("paths"));
    // An empty array leaves this empty, and the answer is then ".".
    std::string path;
    for (const Json& part : parts) {
      // The check must come before get_ref below, which requires the value to hold a string
      // already and converts nothing.
      if (!part.is_string()) {
        return call.args.error("paths",
                               "invalid type: " + describe_value(part) + ", expected a string");
      }
      path = join_path(path, part.get_ref<const std::string&>());
    }
    return Json(normalized(path));
  };
  t["path|normalize"] = [](OperationCall& call) -> Result<Json> {
    auto path = VELKARIS_TRY(call.args.string("path"));
    return Json(normalized(path));
  };
  t["path|dirname"] = [](OperationCall& call) -> Result<Json> {
    auto path = VELKARIS_TRY(call.args.string("path"));
    // The parent is taken after normalising, so a trailing separator does not count as a level:
    // "a/b/" becomes "a/b", whose parent is "a".
    const std::string parent = parent_of(normalized(path));
    if (parent.empty()) return make_error("path \"" + path + "\" has no parent");
    return Json(parent);
  };
  t["path|basename"] = [](OperationCall& call) -> Result<Json> {
    auto path = VELKARIS_TRY(call.args.string("path"));
    auto ext = VELKARIS_TRY(call.args.optional_string("ext"));
    std::string name = file_name_of(normalized(path));
    // An empty path normalises to ".", so it is refused here as well.
    if (name.empty() || name == "." || name == "..") {
      return make_error("path \"" + path + "\" has no base name");
    }
    // The suffix is compared literally, dot and case included. The name must be strictly longer,
    // so that something is left: "a.txt" with ".txt" gives "a", while a file named just ".txt"
    // keeps its name.
    if (ext && name.size() > ext->size() && name.ends_with(*ext)) {
      name.resize(name.size() - ext->size());
    }
    return Json(name);
  };
  t["path|extname"] = [](OperationCall& call) -> Result<Json> {
    auto path = VELKARIS_TRY(call.args.string("path"));
    const std::string extension = extension_of(normalized(path));
    // The extension still carries its dot here, so a size of one is a bare dot with nothing after
    // it and counts as none. The dot is dropped from the answer: ".txt" is reported as "txt".
    if (extension.size() <= 1) return make_error("path \"" + path + "\" has no extension");
    return Json(extension.substr(1));
  };
  t["path|is_absolute"] = [](OperationCall& call) -> Result<Json> {
    // Tested as given, without normalising.
    auto path = VELKARIS_TRY(call.args.string("path"));
    return Json(is_absolute_path(path));
  };
}

}  // namespace velkaris::shell::bridge
