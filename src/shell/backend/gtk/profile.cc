/*
 * Builds the WebKit context by one of three routes (memory only, the engine's shared default, or a
 * profile folder), and each hands the caller one reference to release.
 */
#include "shell/backend/gtk/profile.h"

#include <glib.h>

#include <filesystem>
#include <string>

namespace velkaris::shell::gtk {

WebKitWebContext* make_web_context(const std::optional<std::string>& profile_dir_text,
                                   bool ephemeral) {
  // Tested first, so an ephemeral run ignores a profile folder given with it.
  if (ephemeral) {
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new_ephemeral();
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    // The context holds its own reference to the manager, so only ours is dropped here.
    g_object_unref(manager);
    return context;
  }
  if (!profile_dir_text) {
    // The default context belongs to WebKit; the added reference lets the caller unref it like a
    // new one.
    return WEBKIT_WEB_CONTEXT(g_object_ref(webkit_web_context_get_default()));
  }
  const std::filesystem::path profile_dir(*profile_dir_text);
  const std::string data_dir = profile_dir.string();
  // Only the last folder name is kept: /data/game caches in ~/.cache/game when XDG_CACHE_HOME is
  // unset.
  const std::string cache_dir =
      (std::filesystem::path(g_get_user_cache_dir()) / profile_dir.filename()).string();
  WebKitWebsiteDataManager* manager = WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(),
                   "base-cache-directory", cache_dir.c_str(), nullptr));
  // WebKitGTK keeps cookies in memory unless told otherwise, even with a data directory.
  const std::string cookie_file = (profile_dir / "cookies.sqlite").string();
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager), cookie_file.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

}  // namespace velkaris::shell::gtk
