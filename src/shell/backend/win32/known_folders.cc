#include "shell/backend/win32/known_folders.h"

#include <windows.h>
// windows.h first: the shell headers need its types.
#include <knownfolders.h>
#include <shlobj.h>
// The folders' GUIDs defined here, not taken from mingw-w64's libuuid: the object there that
// holds them holds nearly every GUID of the system's headers, and would come in whole.
// knownfolders.h has no include guard for this: with INITGUID it defines what it declared.
#include <initguid.h>
#include <knownfolders.h>

#include <string>

#include "shell/support/file_system.h"
#include "shell/support/windows_text.h"

namespace velkaris::shell::win32 {
namespace {

Result<std::string> folder(REFKNOWNFOLDERID id, const char* name) {
  PWSTR path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
  if (FAILED(result) || path == nullptr) {
    CoTaskMemFree(path);
    return make_error(std::string("the ") + name + " folder is unknown (error " +
                      std::to_string(static_cast<unsigned long>(result)) + ")");
  }
  std::string out = narrow(path);
  CoTaskMemFree(path);
  return out;
}

Result<std::string> temp_folder() {
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, path);
  if (length == 0 || length > MAX_PATH) return make_error("the temporary folder is unknown");
  // GetTempPathW ends the folder with a separator; the other folders have none.
  return parent_of(narrow(std::wstring_view(path, length)));
}

}  // namespace

Result<std::string> known_folder(BaseDirectory directory) {
  switch (directory) {
    case BaseDirectory::kAudio:
      return folder(FOLDERID_Music, "music");
    case BaseDirectory::kCache:
    case BaseDirectory::kLocalData:
      return folder(FOLDERID_LocalAppData, "local application data");
    case BaseDirectory::kConfig:
    case BaseDirectory::kData:
      return folder(FOLDERID_RoamingAppData, "application data");
    case BaseDirectory::kDesktop:
      return folder(FOLDERID_Desktop, "desktop");
    case BaseDirectory::kDocument:
      return folder(FOLDERID_Documents, "documents");
    case BaseDirectory::kDownload:
      return folder(FOLDERID_Downloads, "downloads");
    case BaseDirectory::kHome:
      return folder(FOLDERID_Profile, "user profile");
    case BaseDirectory::kPicture:
      return folder(FOLDERID_Pictures, "pictures");
    case BaseDirectory::kPublic:
      return folder(FOLDERID_Public, "public");
    case BaseDirectory::kTemplate:
      return folder(FOLDERID_Templates, "templates");
    case BaseDirectory::kVideo:
      return folder(FOLDERID_Videos, "videos");
    case BaseDirectory::kTemp:
      return temp_folder();
    case BaseDirectory::kRuntime:
      return not_supported("a runtime folder");
  }
  return make_error("unknown base folder");
}

}  // namespace velkaris::shell::win32
