/*
 * Shows one system file dialog and turns the answer into UTF-8 paths. run_file_dialog puts the
 * work on a dialog thread, where run_on_this_thread starts COM, creates the open or save dialog,
 * has configure set it up, shows it and reads the choice. The outcome travels back in an Answer,
 * which the caller reads only after the thread's work is done.
 */
#include "shell/backend/win32/file_dialogs.h"

#include <windows.h>
// windows.h first: the shell headers need its types.
#include <objbase.h>
#include <shobjidl.h>

#include <memory>

#include "shell/backend/win32/com_ptr.h"
#include "shell/backend/win32/dialogs.h"
#include "shell/support/file_system.h"
#include "shell/support/windows_text.h"

namespace velkaris::shell::win32 {
namespace {

// The code is printed as an unsigned decimal, so a failing HRESULT such as 0x80004005 reads
// 2147500037 and not as a negative number.
std::string error_text(const char* what, HRESULT result) {
  return std::string(what) + " (error " + std::to_string(static_cast<unsigned long>(result)) + ")";
}

// An existing folder as a shell item; nothing for a path that is not one.
ComPtr<IShellItem> folder_item(const std::string& folder) {
  IShellItem* item = nullptr;
  if (folder.empty() ||
      FAILED(SHCreateItemFromParsingName(widen(folder).c_str(), nullptr, __uuidof(IShellItem),
                                         reinterpret_cast<void**>(&item)))) {
    return nullptr;
  }
  return ComPtr<IShellItem>(item);
}

Result<std::string> path_of(IShellItem* item) {
  PWSTR path = nullptr;
  const HRESULT result = item->GetDisplayName(SIGDN_FILESYSPATH, &path);
  if (FAILED(result)) return make_error(error_text("the chosen item has no file path", result));
  // The shell allocates the string and leaves it to the caller, so it is freed once narrow has
  // made its own copy.
  std::string out = narrow(path);
  CoTaskMemFree(path);
  return out;
}

// Three outcomes: `error` set means failure, `chosen` set means a choice, and neither means the
// player cancelled. If both are set, as when a later item of several has no path, the error wins.
struct Answer {
  std::optional<std::string> error;
  std::optional<std::vector<std::string>> chosen;
};

void configure(IFileDialog* chooser, const FileDialog& dialog,
               std::vector<std::wstring>& filter_texts) {
  const bool save = dialog.kind == FileDialog::Kind::kSave;
  FILEOPENDIALOGOPTIONS options = 0;
  // The dialog's default flags are read first and added to, because SetOptions replaces the whole
  // set.
  chooser->GetOptions(&options);
  // FOS_FORCEFILESYSTEM limits choices to items with a file path, which path_of asks for.
  // FOS_NOCHANGEDIR keeps browsing from moving the process's current directory.
  options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
  if (save) options |= FOS_OVERWRITEPROMPT;
  if (!save && dialog.multiple) options |= FOS_ALLOWMULTISELECT;
  if (!save && dialog.directory) options |= FOS_PICKFOLDERS;
  chooser->SetOptions(options);
  chooser->SetTitle(widen(dialog.title).c_str());

  // The filter texts must outlive SetFileTypes' caller: names then patterns, in pairs.
  std::vector<COMDLG_FILTERSPEC> filters;
  // Extensions come without a dot: "png" and "jpg" give "*.png;*.jpg". A filter with no extensions
  // matches everything.
  for (const FileFilter& filter : dialog.filters) {
    std::wstring patterns;
    for (const std::string& extension : filter.extensions) {
      if (!patterns.empty()) patterns += L';';
      patterns += L"*." + widen(extension);
    }
    filter_texts.push_back(widen(filter.name));
    filter_texts.push_back(patterns.empty() ? L"*.*" : patterns);
  }
  // Pointers are taken in a second pass, once filter_texts has stopped growing. A push_back can
  // move the strings, and a pointer taken earlier into a short one would dangle. The list must be
  // empty on entry, or the pairs would include older entries.
  for (std::size_t i = 0; i + 1 < filter_texts.size(); i += 2) {
    filters.push_back({filter_texts[i].c_str(), filter_texts[i + 1].c_str()});
  }
  if (!filters.empty() && !dialog.directory) {
    chooser->SetFileTypes(static_cast<UINT>(filters.size()), filters.data());
  }

  // When the folder cannot be resolved, SetFolder is skipped and the dialog opens where it would
  // by default.
  if (!dialog.default_path) return;
  const std::string& path = *dialog.default_path;
  if (save) {
    // A folder and a name, or a name alone.
    if (ComPtr<IShellItem> folder = folder_item(parent_of(path))) {
      chooser->SetFolder(folder.get());
    }
    const std::string name = file_name_of(path);
    if (!name.empty()) chooser->SetFileName(widen(name).c_str());
  } else if (ComPtr<IShellItem> folder = folder_item(path)) {
    chooser->SetFolder(folder.get());
  }
}

Answer run_on_this_thread(const FileDialog& dialog) {
  Answer answer;
  // The common item dialogs are apartment-threaded COM objects.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const bool save = dialog.kind == FileDialog::Kind::kSave;
  IFileDialog* raw = nullptr;
  const HRESULT created = CoCreateInstance(
      save ? __uuidof(FileSaveDialog) : __uuidof(FileOpenDialog), nullptr, CLSCTX_INPROC_SERVER,
      save ? __uuidof(IFileSaveDialog) : __uuidof(IFileOpenDialog), reinterpret_cast<void**>(&raw));
  if (FAILED(created) || raw == nullptr) {
    answer.error = error_text("the file dialog could not be created", created);
  } else {
    ComPtr<IFileDialog> chooser(raw);
    std::vector<std::wstring> filter_texts;
    configure(chooser.get(), dialog, filter_texts);
    // The call blocks until the dialog closes. It has no owner window, so the system disables none
    // of the client's windows for it.
    const HRESULT shown = chooser->Show(nullptr);
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
      // Cancelled: nothing chosen.
    } else if (FAILED(shown)) {
      answer.error = error_text("the file dialog could not be shown", shown);
    } else if (!save && dialog.multiple) {
      IShellItemArray* items = nullptr;
      // The downcast holds because this branch excludes saving, so the object was created as an
      // IFileOpenDialog.
      const HRESULT got = static_cast<IFileOpenDialog*>(chooser.get())->GetResults(&items);
      if (FAILED(got) || items == nullptr) {
        answer.error = error_text("the chosen files cannot be read", got);
      } else {
        ComPtr<IShellItemArray> owned(items);
        DWORD count = 0;
        items->GetCount(&count);
        answer.chosen.emplace();
        for (DWORD i = 0; i < count && !answer.error; ++i) {
          IShellItem* item = nullptr;
          if (FAILED(items->GetItemAt(i, &item)) || item == nullptr) continue;
          ComPtr<IShellItem> held(item);
          Result<std::string> path = path_of(item);
          if (path) {
            answer.chosen->push_back(std::move(*path));
          } else {
            answer.error = path.error().message;
          }
        }
      }
    } else {
      IShellItem* item = nullptr;
      const HRESULT got = chooser->GetResult(&item);
      if (FAILED(got) || item == nullptr) {
        answer.error = error_text("the chosen file cannot be read", got);
      } else {
        ComPtr<IShellItem> held(item);
        Result<std::string> path = path_of(item);
        if (path) {
          // A single choice is returned as a list of one, so callers handle both kinds of dialog
          // alike.
          answer.chosen.emplace(1, std::move(*path));
        } else {
          answer.error = path.error().message;
        }
      }
    }
  }
  // The dialog and its items were released when the blocks above ended, as they must be before COM
  // goes away. Only a successful CoInitializeEx, S_FALSE included, is balanced here.
  if (SUCCEEDED(com)) CoUninitialize();
  return answer;
}

}  // namespace

Result<std::optional<std::vector<std::string>>> run_file_dialog(const FileDialog& dialog,
                                                                MessageLoop& loop) {
  Answer answer;
  // Capturing the locals by reference works because run_on_dialog_thread returns only after the
  // work is done.
  VELKARIS_TRY(
      run_on_dialog_thread(loop, [&dialog, &answer] { answer = run_on_this_thread(dialog); }));
  if (answer.error) return make_error(*answer.error);
  return std::move(answer.chosen);
}

}  // namespace velkaris::shell::win32
