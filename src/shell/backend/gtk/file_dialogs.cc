/*
 * Runs the desktop's file chooser to its end and turns the answer into paths. The request picks
 * the chooser's action, the default path and filters are applied before it opens, and a blocking
 * run then waits for the player. Closing it without a choice is a success holding nullopt, not an
 * error.
 */
#include "shell/backend/gtk/file_dialogs.h"

#include <gtk/gtk.h>

#include <filesystem>

namespace velkaris::shell::gtk {

Result<std::optional<std::vector<std::string>>> run_file_dialog(const FileDialog& dialog,
                                                                Hotkeys& hotkeys) {
  const bool save = dialog.kind == FileDialog::Kind::kSave;
  const GtkFileChooserAction action = save               ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : dialog.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                         : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(dialog.title.c_str(), nullptr, action,
                                                              save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  // GTK does not allow several selections in save mode, so the request's flag is dropped there.
  gtk_file_chooser_set_select_multiple(files, !save && dialog.multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
  if (dialog.default_path) {
    const std::filesystem::path path(*dialog.default_path);
    // A bare name such as "a.txt" has no folder to set, so the chooser picks one itself;
    // "/tmp/a.txt" becomes folder "/tmp" and name "a.txt".
    if (save && !path.has_parent_path()) {
      gtk_file_chooser_set_current_name(files, dialog.default_path->c_str());
    } else if (save) {
      gtk_file_chooser_set_current_folder(files, path.parent_path().c_str());
      gtk_file_chooser_set_current_name(files, path.filename().c_str());
    } else {
      gtk_file_chooser_set_current_folder(files, dialog.default_path->c_str());
    }
  }
  for (const FileFilter& filter : dialog.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
    }
    // The chooser takes over the new filter's floating reference, so it is not released here.
    gtk_file_chooser_add_filter(files, gtk_filter);
  }
  // The chooser's own Esc must reach it while it is open.
  hotkeys.suspend_escape();
  const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser));
  hotkeys.resume_escape();
  std::optional<std::vector<std::string>> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    chosen.emplace();
    GSList* names = gtk_file_chooser_get_filenames(files);
    for (GSList* name = names; name != nullptr; name = name->next) {
      // Each name is copied before it is freed; the list's nodes are freed separately after the
      // loop.
      chosen->emplace_back(static_cast<char*>(name->data));
      g_free(name->data);
    }
    g_slist_free(names);
  }
  g_object_unref(chooser);
  return chosen;
}

}  // namespace velkaris::shell::gtk
