// The web-process side of the host bridge: a WebKit web extension loaded into every web
// process of the application's web views.
//
// For each new document in each frame it defines a transport object for the page scripts,
// `__velkarisIpc`, whose send() hands the message to the application together with the
// frame's own address as the engine knows it, and whose receive() takes the callback for the
// host's answers and events. The bridge script captures and removes the object at document
// start, before any script of the page runs. The host, not the page, decides from the address
// what a frame may call.
//
// Messages (WebKitUserMessage):
//   page -> view "velkaris-call"    (frame id, document number, frame URI, message text)
//   view -> page "velkaris-deliver" (frame id, document number, message text)
// A document number identifies one document of a frame: what is sent to a frame's earlier
// document is dropped.
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <map>

namespace {

struct Document {
  guint64 number = 0;
  JSCValue* receiver = nullptr;  // the bridge's callback, once it has given one
};

// Frames by id. The web process runs this on its main thread only.
std::map<guint64, Document>& documents() {
  static std::map<guint64, Document> map;
  return map;
}

guint64 next_document = 1;

struct SendTarget {
  WebKitWebPage* page;
  WebKitFrame* frame;
  guint64 frame_id;
  guint64 document;
};

struct ReceiveTarget {
  guint64 frame_id;
  guint64 document;
};

void forget_receiver(Document& document) {
  if (document.receiver != nullptr) g_object_unref(document.receiver);
  document.receiver = nullptr;
}

void send(const char* text, gpointer data) {
  auto* target = static_cast<SendTarget*>(data);
  const char* uri = webkit_frame_get_uri(target->frame);
  GVariant* parameters = g_variant_new("(ttss)", target->frame_id, target->document,
                                       uri != nullptr ? uri : "", text != nullptr ? text : "");
  WebKitUserMessage* message = webkit_user_message_new("velkaris-call", parameters);
  webkit_web_page_send_message_to_view(target->page, message, nullptr, nullptr, nullptr);
}

void free_send_target(gpointer data) {
  auto* target = static_cast<SendTarget*>(data);
  g_object_unref(target->frame);
  g_object_unref(target->page);
  delete target;
}

void receive(JSCValue* callback, gpointer data) {
  auto* target = static_cast<ReceiveTarget*>(data);
  auto found = documents().find(target->frame_id);
  if (found == documents().end() || found->second.number != target->document) return;
  if (!jsc_value_is_function(callback)) return;
  forget_receiver(found->second);
  found->second.receiver = JSC_VALUE(g_object_ref(callback));
}

void free_receive_target(gpointer data) { delete static_cast<ReceiveTarget*>(data); }

void frame_gone(gpointer data, GObject*) {
  const guint64 frame_id = GPOINTER_TO_SIZE(data);
  auto found = documents().find(frame_id);
  if (found == documents().end()) return;
  forget_receiver(found->second);
  documents().erase(found);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  const guint64 frame_id = webkit_frame_get_id(frame);
  auto [entry, fresh] = documents().try_emplace(frame_id);
  if (fresh) g_object_weak_ref(G_OBJECT(frame), frame_gone, GSIZE_TO_POINTER(frame_id));
  forget_receiver(entry->second);
  entry->second.number = next_document++;

  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* send_target =
      new SendTarget{WEBKIT_WEB_PAGE(g_object_ref(page)), WEBKIT_FRAME(g_object_ref(frame)),
                     frame_id, entry->second.number};
  JSCValue* send_function = jsc_value_new_function(context, "send", G_CALLBACK(send), send_target,
                                                   free_send_target, G_TYPE_NONE, 1, G_TYPE_STRING);
  auto* receive_target = new ReceiveTarget{frame_id, entry->second.number};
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

gboolean on_page_message(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), "velkaris-deliver") != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(tts)"))) {
    return TRUE;
  }
  guint64 frame_id = 0;
  guint64 document = 0;
  const char* text = nullptr;
  g_variant_get(parameters, "(tt&s)", &frame_id, &document, &text);
  auto found = documents().find(frame_id);
  if (found == documents().end() || found->second.number != document ||
      found->second.receiver == nullptr) {
    return TRUE;
  }
  JSCValue* result =
      jsc_value_function_call(found->second.receiver, G_TYPE_STRING, text, G_TYPE_NONE);
  if (result != nullptr) g_object_unref(result);
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
