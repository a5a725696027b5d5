// Native dialogs for pages: message, ask (yes/no), confirm (OK/cancel), open and save.
//
// Dialogs run while the page's call waits; like every native dialog of the shell they block
// the event loop until the player answers, so the reply is the answer itself.
#include <algorithm>

#include "shell/backend/backend.h"
#include "shell/bridge/host_services.h"
#include "shell/bridge/host_state.h"
#include "shell/bridge/operations.h"
#include "shell/support/regular_file.h"

namespace velkaris::shell::bridge {
namespace {

Result<void> need_dialog_service(OperationCall& call) {
  if (!call.services.has_service(Service::kDialog)) {
    return make_error("the dialog service is not registered");
  }
  return success();
}

Result<DialogIcon> icon_of(OperationCall& call) {
  auto kind = VELKARIS_TRY(call.args.optional_string("kind"));
  if (!kind || *kind == "info") return DialogIcon::kInfo;
  if (*kind == "warning") return DialogIcon::kWarning;
  if (*kind == "error") return DialogIcon::kError;
  return call.args.error(
      "kind", "unknown variant `" + *kind + "`, expected one of `info`, `warning`, `error`");
}

// A message dialog with the page's texts; true when the accepting button was pressed.
Result<Json> message_dialog(OperationCall& call, std::optional<std::string> default_ok,
                            std::optional<std::string> default_cancel, const char* ok_key,
                            const char* cancel_key) {
  VELKARIS_TRY(need_dialog_service(call));
  auto text = VELKARIS_TRY(call.args.string("message"));
  auto title = VELKARIS_TRY(call.args.optional_string("title"));
  auto icon = VELKARIS_TRY(icon_of(call));
  auto ok = VELKARIS_TRY(call.args.optional_string(ok_key));
  auto cancel = VELKARIS_TRY(call.args.optional_string(cancel_key));
  MessageDialog dialog;
  dialog.title = title.value_or(call.services.context().config.product_name);
  dialog.text = text;
  dialog.icon = icon;
  dialog.ok_label = ok ? ok : default_ok;
  dialog.cancel_label = cancel ? cancel : default_cancel;
  auto accepted = VELKARIS_TRY(call.services.message_dialog(dialog));
  return Json(accepted);
}

Result<std::vector<FileFilter>> filters_of(OperationCall& call) {
  auto list = VELKARIS_TRY(call.args.optional_array("filters"));
  std::vector<FileFilter> filters;
  if (!list) return filters;
  for (const Json& entry : *list) {
    if (!entry.is_object()) return call.args.error("filters", "each filter must be a map");
    const Args filter_args(call.args.command(), &entry);
    auto name = VELKARIS_TRY(filter_args.string("name"));
    auto extensions = VELKARIS_TRY(filter_args.array("extensions"));
    FileFilter filter{name, {}};
    for (const Json& extension : extensions) {
      if (!extension.is_string()) {
        return call.args.error("filters", "extensions must be strings");
      }
      filter.extensions.push_back(extension.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

Result<FileDialog> file_dialog(OperationCall& call, FileDialog::Kind kind) {
  FileDialog dialog;
  dialog.kind = kind;
  auto title = VELKARIS_TRY(call.args.optional_string("title"));
  auto default_path = VELKARIS_TRY(call.args.optional_string("default_path"));
  auto filters = VELKARIS_TRY(filters_of(call));
  dialog.title = title.value_or(call.services.context().config.product_name);
  dialog.default_path = default_path;
  dialog.filters = std::move(filters);
  if (kind == FileDialog::Kind::kOpen) {
    auto multiple = VELKARIS_TRY(call.args.optional_boolean("multiple"));
    auto directory = VELKARIS_TRY(call.args.optional_boolean("directory"));
    dialog.multiple = multiple.value_or(false);
    dialog.directory = directory.value_or(false);
  }
  return dialog;
}

}  // namespace

void add_dialog_operations(OperationTable& t) {
  t["dialog|message"] = [](OperationCall& call) {
    return message_dialog(call, std::nullopt, std::nullopt, "ok_label", "cancel_label");
  };
  t["dialog|ask"] = [](OperationCall& call) {
    return message_dialog(call, "Yes", "No", "yes_label", "no_label");
  };
  t["dialog|confirm"] = [](OperationCall& call) {
    return message_dialog(call, "OK", "Cancel", "ok_label", "cancel_label");
  };
  t["dialog|open"] = [](OperationCall& call) -> Result<Json> {
    VELKARIS_TRY(need_dialog_service(call));
    auto dialog = VELKARIS_TRY(file_dialog(call, FileDialog::Kind::kOpen));
    auto chosen = VELKARIS_TRY(call.backend().show_file_dialog(dialog));
    if (!chosen) return Json(nullptr);
    // The player's choice opens the files the page is told of, and only these, to
    // image|from_path; a chosen folder opens nothing.
    if (!dialog.directory) {
      const std::size_t told =
          dialog.multiple ? chosen->size() : std::min<std::size_t>(1, chosen->size());
      for (std::size_t i = 0; i < told; ++i) {
        call.state.picked_files.insert(normal_path((*chosen)[i]));
      }
    }
    if (!dialog.multiple) return chosen->empty() ? Json(nullptr) : Json(chosen->front());
    return Json(*chosen);
  };
  t["dialog|save"] = [](OperationCall& call) -> Result<Json> {
    VELKARIS_TRY(need_dialog_service(call));
    auto dialog = VELKARIS_TRY(file_dialog(call, FileDialog::Kind::kSave));
    auto chosen = VELKARIS_TRY(call.backend().show_file_dialog(dialog));
    if (!chosen || chosen->empty()) return Json(nullptr);
    return Json(chosen->front());
  };
}

}  // namespace velkaris::shell::bridge
