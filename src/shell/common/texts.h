// The words the shell puts before the player on the application's behalf: the pages it shows in
// place of a page, the dialogs that end a start, the labels it gives the desktop. The shell has
// none of its own: the application's configuration supplies every one. A text may hold the
// placeholders its comment names ("{folder}"), which the shell fills in with fill_text().
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace velkaris::shell {

// A dialog's bold first line and the explanation under it.
struct DialogWords {
  std::string instruction;
  std::string text;
};

// Windows: why the game window cannot have its web view.
struct RuntimeFailureTexts {
  DialogWords not_installed;
  DialogWords too_old;             // text: {version}, the oldest runtime that will do
  DialogWords profile_unwritable;  // text: {folder}
  DialogWords profile_in_use;      // text: {folder}
  DialogWords no_answer;           // text: {seconds}, how long the start was given
  DialogWords other;               // text: {error}, the engine's error code
  std::string unknown_folder;      // in place of {folder} when the folder is not known
  std::string reason;              // added to the text when the failure has one: {reason}
  std::string download_button;     // opens the runtime's download page
};

// What a page that could not be loaded says in its place: a heading and a line for each way a
// load fails, a line on what the shell does meanwhile, and the button that loads it again.
struct PageWords {
  std::string title;
  std::string text;
};

struct LoadFailureTexts {
  PageWords no_connection;  // the computer has no network
  PageWords no_answer;      // the site did not answer, or could not be found
  PageWords not_secure;     // the site's certificate cannot be trusted: never retried
  PageWords failed;         // any other failure
  std::string retrying;     // under the text of a failure that is tried again by itself
  std::string reload_button;
};

struct Texts {
  // The button that ends the program in the dialogs that end a start.
  std::string quit_button;
  // The dialog for a profile folder that keeps nothing: {folder}, {reason}.
  std::string unusable_profile;
  // The page shown in place of a page that keeps crashing, and its button that loads it again.
  std::string crash_page_message;
  std::string crash_page_reload_button;
  // The page shown in place of a page that could not be loaded.
  LoadFailureTexts load_failure;
  // Linux: the label of the click on a notification itself, for desktops that list it.
  std::string notification_default_action;
  RuntimeFailureTexts runtime_failure;
};

// `text` with each "{name}" of `values` replaced by its value, in one pass: a value is never
// searched for placeholders itself, so a folder named "{reason}" stays as it is.
std::string fill_text(std::string_view text,
                      std::initializer_list<std::pair<std::string_view, std::string_view>> values);

// `text` as the content of an HTML element: markup characters become references.
std::string html_text(std::string_view text);

}  // namespace velkaris::shell
