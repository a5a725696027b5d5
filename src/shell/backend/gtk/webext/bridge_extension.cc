// The web-process side of the host bridge: a WebKit web extension loaded into every web
// process of the application's web views.
//
// For each new document in each frame it defines a transport object for the page scripts,
// `__velkarisIpc`, whose send() hands the message to the application together with the
// calling document's own address and whether its origin is opaque, and whose receive() takes
// the callback for the host's answers and events. The bridge script captures and removes the
// object at document start, before any script of the page runs. The host, not the page,
// decides from the address what a document may call.
//
// A transport belongs to the document it was made for, not to its frame. A page can keep the
// send function of a frame it scripts and call it after that frame has moved on to another
// document (the game site, the local origin); such a call is refused here, and again by the
// host, because the document that made it is no longer current. The address sent is read
// from the document itself at the time of the call, never from the frame: while a navigation
// is under way the frame already reports the address it is heading for, yet the page that
// calls is still the old one.
//
// Messages:
//   page -> view  document (frame id, document)   a frame shows a new document;
//                                                 document 0: the frame has gone
//   page -> view  call     (frame id, document, document URL, opaque origin, text)
//   view -> page  deliver  (frame id, document, message text)
// Document numbers are unique across the application's web processes. What is sent to a
// document that is no longer its frame's current one is dropped.
//
// They travel over a socket of the page's own (message_socket.h), which the view hands over
// when the page asks for it ("velkaris-channel") as the page is made; until the answer comes
// they wait, in order. Where the view gives none, they go as WebKit's user messages
// ("velkaris-document", "velkaris-call", "velkaris-deliver") instead.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/backend/gtk/message_socket.h"
#include "shell/backend/gtk/page_channel.h"

namespace {

using velkaris::shell::gtk::MessageSocket;
namespace channel = velkaris::shell::gtk::page_channel;

void deliver(guint64 frame_id, guint64 document, const char* text);

struct VariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using OwnedVariant = std::unique_ptr<GVariant, VariantUnref>;

// How one page reaches its view.
struct PageLink {
  enum class Route { kWaiting, kSocket, kUserMessages };
  WebKitWebPage* page = nullptr;  // the page object itself, never dereferenced once it has gone
  Route route = Route::kWaiting;
  std::unique_ptr<MessageSocket> socket;
  std::vector<std::pair<char, OwnedVariant>> waiting;
};

// Pages by id. The web process runs this on its main thread only.
std::map<guint64, PageLink>& links() {
  static std::map<guint64, PageLink> map;
  return map;
}

void post_as_user_message(WebKitWebPage* page, char kind, GVariant* body) {
  const char* name = channel::user_message_name(kind);
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(name, body), nullptr, nullptr,
                                       nullptr);
}

void post(WebKitWebPage* page, char kind, GVariant* body) {
  auto found = links().find(webkit_web_page_get_id(page));
  if (found == links().end() || found->second.route == PageLink::Route::kUserMessages) {
    post_as_user_message(page, kind, body);
    return;
  }
  PageLink& link = found->second;
  if (link.route == PageLink::Route::kWaiting) {
    link.waiting.emplace_back(kind, OwnedVariant(g_variant_ref_sink(body)));
    return;
  }
  link.socket->send(kind, body);
}

// The view's end of the channel has closed (it has no use for this page any more); anything
// the page still sends goes the way WebKit takes it, which drops what no view listens to.
void on_channel_closed(guint64 page_id) {
  auto found = links().find(page_id);
  if (found == links().end()) return;
  found->second.route = PageLink::Route::kUserMessages;
  found->second.socket.reset();
}

void on_channel_message(char kind, GVariant* body) {
  if (kind != channel::kDeliver) return;
  guint64 frame_id = 0;
  guint64 document = 0;
  const char* text = nullptr;
  g_variant_get(body, "(tt&s)", &frame_id, &document, &text);
  deliver(frame_id, document, text);
}

int take_socket(WebKitUserMessage* reply) {
  GUnixFDList* fds = reply != nullptr ? webkit_user_message_get_fd_list(reply) : nullptr;
  if (fds == nullptr || g_unix_fd_list_get_length(fds) != 1) return -1;
  const int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd < 0) return -1;
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

void on_channel_reply(GObject* source, GAsyncResult* result, gpointer data) {
  const guint64 page_id = GPOINTER_TO_SIZE(data);
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr);
  const int fd = take_socket(reply);
  if (reply != nullptr) g_object_unref(reply);
  auto found = links().find(page_id);
  if (found == links().end() || found->second.page != static_cast<gpointer>(source)) {
    if (fd >= 0) close(fd);
    return;
  }
  PageLink& link = found->second;
  if (fd >= 0) {
    link.socket = std::make_unique<MessageSocket>(fd, channel::page_receives, on_channel_message,
                                                  [page_id] { on_channel_closed(page_id); });
    link.route = PageLink::Route::kSocket;
  } else {
    link.route = PageLink::Route::kUserMessages;
  }
  auto waiting = std::move(link.waiting);
  for (auto& [kind, body] : waiting) post(WEBKIT_WEB_PAGE(source), kind, body.get());
}

void page_gone(gpointer data, GObject* page) {
  auto found = links().find(GPOINTER_TO_SIZE(data));
  if (found == links().end() || found->second.page != static_cast<gpointer>(page)) return;
  links().erase(found);
}

struct Document {
  guint64 number = 0;
  // The document's global object in the page's script world: a different one means the frame
  // shows another document, whatever the notifications said.
  JSCContext* context = nullptr;
  // Reads "<origin> <URL>" of the frame's document in a script world of our own, where the
  // page cannot replace the getters it uses. Made at the document's first call.
  JSCValue* describe = nullptr;
  JSCValue* receiver = nullptr;   // the bridge's callback, once it has given one
  WebKitWebPage* page = nullptr;  // weak
};

// Frames by id. The web process runs this on its main thread only.
std::map<guint64, Document>& documents() {
  static std::map<guint64, Document> map;
  return map;
}

guint64 next_document_number() {
  // The process id in the high half keeps numbers of different web processes apart.
  static guint64 counter = 0;
  return (static_cast<guint64>(getpid()) << 32) | ++counter;
}

WebKitScriptWorld* own_world() {
  static WebKitScriptWorld* world = webkit_script_world_new_with_name("velkaris-bridge");
  return world;
}

struct SendTarget {
  WebKitFrame* frame;  // weak
  guint64 frame_id;
  guint64 document;
};

struct ReceiveTarget {
  guint64 frame_id;
  guint64 document;
};

template <class T>
void clear_object(T*& object) {
  if (object != nullptr) g_object_unref(object);
  object = nullptr;
}

void forget_document(Document& document) {
  clear_object(document.context);
  clear_object(document.describe);
  clear_object(document.receiver);
}

void announce(WebKitWebPage* page, guint64 frame_id, guint64 document) {
  if (page == nullptr) return;
  post(page, channel::kDocument, g_variant_new("(tt)", frame_id, document));
}

// The document the target was made for, if it is still its frame's current one.
Document* current_document(const SendTarget& target) {
  if (target.frame == nullptr) return nullptr;
  auto found = documents().find(target.frame_id);
  if (found == documents().end() || found->second.number != target.document) return nullptr;
  JSCContext* now = webkit_frame_get_js_context(target.frame);
  const bool same = now == found->second.context;
  g_object_unref(now);
  return same ? &found->second : nullptr;
}

// "<origin> <URL>" of the frame's current document, or nothing if it cannot be read.
gchar* describe_document(Document& document, WebKitFrame* frame) {
  if (document.describe == nullptr) {
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, own_world());
    document.describe =
        jsc_context_evaluate(context, "() => String(self.origin) + ' ' + document.URL", -1);
    g_object_unref(context);
    if (document.describe != nullptr && !jsc_value_is_function(document.describe)) {
      clear_object(document.describe);
    }
  }
  if (document.describe == nullptr) return nullptr;
  JSCValue* value = jsc_value_function_call(document.describe, G_TYPE_NONE);
  gchar* text =
      value != nullptr && jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  if (value != nullptr) g_object_unref(value);
  return text;
}

// Returns nothing when the message went to the application, or why it did not; the bridge
// script rejects the call with that text at once.
gchar* send(const char* text, gpointer data) {
  auto* target = static_cast<SendTarget*>(data);
  Document* document = current_document(*target);
  if (document == nullptr || document->page == nullptr) {
    return g_strdup("the calling document is no longer shown: the call was not made");
  }
  gchar* description = describe_document(*document, target->frame);
  const std::string_view described = description != nullptr ? description : "";
  const std::size_t space = described.find(' ');
  if (space == std::string_view::npos) {
    g_free(description);
    return g_strdup("the calling document's address cannot be read: the call was not made");
  }
  const std::string_view origin = described.substr(0, space);
  const std::string_view url = described.substr(space + 1);
  // An opaque origin serialises as "null" (sandboxed frames, data: documents).
  const gboolean opaque = origin == "null";
  GVariant* parameters =
      g_variant_new("(ttsbs)", target->frame_id, target->document, std::string(url).c_str(), opaque,
                    text != nullptr ? text : "");
  g_free(description);
  post(document->page, channel::kCall, parameters);
  return nullptr;
}

void free_send_target(gpointer data) {
  auto* target = static_cast<SendTarget*>(data);
  g_clear_weak_pointer(&target->frame);
  delete target;
}

void receive(JSCValue* callback, gpointer data) {
  auto* target = static_cast<ReceiveTarget*>(data);
  auto found = documents().find(target->frame_id);
  if (found == documents().end() || found->second.number != target->document) return;
  if (!jsc_value_is_function(callback)) return;
  clear_object(found->second.receiver);
  found->second.receiver = JSC_VALUE(g_object_ref(callback));
}

void free_receive_target(gpointer data) { delete static_cast<ReceiveTarget*>(data); }

void frame_gone(gpointer data, GObject*) {
  const guint64 frame_id = GPOINTER_TO_SIZE(data);
  auto found = documents().find(frame_id);
  if (found == documents().end()) return;
  announce(found->second.page, frame_id, 0);
  forget_document(found->second);
  g_clear_weak_pointer(&found->second.page);
  documents().erase(found);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  const guint64 frame_id = webkit_frame_get_id(frame);
  auto [entry, fresh] = documents().try_emplace(frame_id);
  Document& document = entry->second;
  if (fresh) g_object_weak_ref(G_OBJECT(frame), frame_gone, GSIZE_TO_POINTER(frame_id));
  forget_document(document);
  if (document.page != page) {
    g_clear_weak_pointer(&document.page);
    g_set_weak_pointer(&document.page, page);
  }
  document.number = next_document_number();
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  document.context = JSC_CONTEXT(g_object_ref(context));
  // Before any call of the new document can reach the application.
  announce(page, frame_id, document.number);

  auto* send_target = new SendTarget{nullptr, frame_id, document.number};
  g_set_weak_pointer(&send_target->frame, frame);
  JSCValue* send_function =
      jsc_value_new_function(context, "send", G_CALLBACK(send), send_target, free_send_target,
                             G_TYPE_STRING, 1, G_TYPE_STRING);
  auto* receive_target = new ReceiveTarget{frame_id, document.number};
  JSCValue* receive_function =
      jsc_value_new_function(context, "receive", G_CALLBACK(receive), receive_target,
                             free_receive_target, G_TYPE_NONE, 1, JSC_TYPE_VALUE);
  JSCValue* transport = jsc_value_new_object(context, nullptr, nullptr);
  jsc_value_object_set_property(transport, "send", send_function);
  jsc_value_object_set_property(transport, "receive", receive_function);
  JSCValue* global = jsc_context_get_global_object(context);
  // Configurable, so that the bridge script can delete it once it holds it.
  jsc_value_object_define_property_data(global, "__velkarisIpc", JSC_VALUE_PROPERTY_CONFIGURABLE,
                                        transport);
  g_object_unref(global);
  g_object_unref(transport);
  g_object_unref(receive_function);
  g_object_unref(send_function);
  g_object_unref(context);
}

void deliver(guint64 frame_id, guint64 document, const char* text) {
  auto found = documents().find(frame_id);
  if (found == documents().end() || found->second.number != document ||
      found->second.receiver == nullptr) {
    return;
  }
  // The callback may run script that replaces this very document: hold it for the call.
  JSCValue* receiver = JSC_VALUE(g_object_ref(found->second.receiver));
  JSCValue* result = jsc_value_function_call(receiver, G_TYPE_STRING, text, G_TYPE_NONE);
  if (result != nullptr) g_object_unref(result);
  g_object_unref(receiver);
}

gboolean on_page_message(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
  const char* name = webkit_user_message_get_name(message);
  if (g_strcmp0(name, channel::user_message_name(channel::kDeliver)) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters != nullptr &&
      g_variant_is_of_type(parameters, channel::page_receives(channel::kDeliver))) {
    on_channel_message(channel::kDeliver, parameters);
  }
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
  const guint64 page_id = webkit_web_page_get_id(page);
  PageLink& link = links()[page_id];
  link = PageLink{};
  link.page = page;
  g_object_weak_ref(G_OBJECT(page), page_gone, GSIZE_TO_POINTER(page_id));
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(channel::kRequest, nullptr),
                                       nullptr, on_channel_reply, GSIZE_TO_POINTER(page_id));
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
