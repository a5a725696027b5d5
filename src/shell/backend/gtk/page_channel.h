// The messages between a web view (page_bridge.cc) and the bridge extension in its web process
// (webext/bridge_extension.cc): their kinds, body types and names as WebKit user messages. One
// header for both sides, so that the two cannot drift apart.
#pragma once

#include <glib.h>

namespace velkaris::shell::gtk::page_channel {

// Asked by the extension as a page is made; the view's reply carries the page's socket.
inline constexpr char kRequest[] = "velkaris-channel";

inline constexpr char kDocument = 'd';  // page -> view (frame id, document)
inline constexpr char kCall = 'c';      // page -> view (frame id, document, URL, opaque, text)
inline constexpr char kDeliver = 'r';   // view -> page (frame id, document, text)

// The body type of a kind the view may receive, or nullptr for one it never accepts.
inline const GVariantType* view_receives(char kind) {
  if (kind == kDocument) return G_VARIANT_TYPE("(tt)");
  if (kind == kCall) return G_VARIANT_TYPE("(ttsbs)");
  return nullptr;
}

// The body type of a kind the page may receive, or nullptr for one it never accepts.
inline const GVariantType* page_receives(char kind) {
  return kind == kDeliver ? G_VARIANT_TYPE("(tts)") : nullptr;
}

// The same messages as WebKit user messages, where a page has no socket.
inline const char* user_message_name(char kind) {
  switch (kind) {
    case kDocument:
      return "velkaris-document";
    case kCall:
      return "velkaris-call";
    case kDeliver:
      return "velkaris-deliver";
    default:
      return "";
  }
}

}  // namespace velkaris::shell::gtk::page_channel
