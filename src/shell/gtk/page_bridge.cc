#include "shell/gtk/page_bridge.h"

#include <utility>

#include "shell/bridge/local_origin.h"
#include "shell/gtk/webext_location.h"
#include "url/url.h"

namespace velkaris::shell::gtk {

class PageBridge::Frame final : public bridge::FrameChannel {
 public:
  Frame(WebKitWebView* view, std::weak_ptr<const CurrentDocuments> current, guint64 id,
        guint64 document)
      : current_(std::move(current)), id_(id), document_(document) {
    g_set_weak_pointer(&view_, view);
  }
  ~Frame() override { g_clear_weak_pointer(&view_); }

  void transmit(std::string message) override {
    if (view_ == nullptr || !current()) return;
    GVariant* parameters = g_variant_new("(tts)", id_, document_, message.c_str());
    webkit_web_view_send_message_to_page(
        view_, webkit_user_message_new("velkaris-deliver", parameters), nullptr, nullptr, nullptr);
  }
  bool current() const override {
    auto documents = current_.lock();
    if (!documents) return false;
    auto found = documents->find(id_);
    return found != documents->end() && found->second == document_;
  }
  guint64 document() const { return document_; }

 private:
  WebKitWebView* view_ = nullptr;
  std::weak_ptr<const CurrentDocuments> current_;
  guint64 id_;
  guint64 document_;
};

PageBridge::PageBridge(WebKitWebView* view, std::string label, EventSink& sink)
    : view_(view), label_(std::move(label)), sink_(sink) {
  g_signal_connect(view_, "user-message-received", G_CALLBACK(on_message), this);
  g_signal_connect_swapped(view_, "web-process-terminated",
                           G_CALLBACK(+[](PageBridge* self) { self->forget_frames(); }), this);
}

PageBridge::~PageBridge() { g_signal_handlers_disconnect_by_data(view_, this); }

void PageBridge::forget_frames() {
  current_->clear();
  channels_.clear();
}

gboolean PageBridge::on_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* self = static_cast<PageBridge*>(data);
  const char* name = webkit_user_message_get_name(message);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (g_strcmp0(name, "velkaris-document") == 0) {
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(tt)"))) {
      guint64 frame_id = 0;
      guint64 document = 0;
      g_variant_get(parameters, "(tt)", &frame_id, &document);
      self->on_document(frame_id, document);
    }
    return TRUE;
  }
  if (g_strcmp0(name, "velkaris-call") == 0) {
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ttsbs)"))) {
      self->on_call(parameters);
    }
    return TRUE;
  }
  return FALSE;
}

void PageBridge::on_document(guint64 frame_id, guint64 document) {
  channels_.erase(frame_id);
  if (document == 0) {
    current_->erase(frame_id);
  } else {
    (*current_)[frame_id] = document;
  }
}

void PageBridge::on_call(GVariant* parameters) {
  guint64 frame_id = 0;
  guint64 document = 0;
  const char* url = nullptr;
  gboolean opaque = FALSE;
  const char* text = nullptr;
  g_variant_get(parameters, "(tt&sb&s)", &frame_id, &document, &url, &opaque, &text);
  std::shared_ptr<Frame>& channel = channels_[frame_id];
  if (!channel || channel->document() != document) {
    channel = std::make_shared<Frame>(view_, current_, frame_id, document);
  }
  // A document the web process has not announced as its frame's current one gets nothing;
  // the host sees that through the channel and refuses the call.
  std::shared_ptr<Frame> caller = channel;
  if (!caller->current()) channels_.erase(frame_id);
  sink_.bridge_call(bridge::BridgeCall{label_, label_, url, opaque == TRUE, text, caller});
}

namespace {

void serve(WebKitURISchemeRequest* request, gpointer data) {
  auto* sink = static_cast<EventSink*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const std::optional<url::Url> url = url::Url::parse(uri != nullptr ? uri : "");
  LocalResponse response;
  if (url && bridge::is_local_page(*url, bridge::kCustomSchemeLocalOrigin)) {
    response = sink->local_request(url->pathname());
  } else {
    response = LocalResponse{404, "text/plain", "Not Found"};
  }
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
  webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void prepare_web_context(WebKitWebContext* context, EventSink& sink) {
  // The default context is shared by views without a profile: prepare it once.
  if (g_object_get_data(G_OBJECT(context), "velkaris-prepared") != nullptr) return;
  g_object_set_data(G_OBJECT(context), "velkaris-prepared", GINT_TO_POINTER(1));
  // Without the extension no page gets a transport: the bridge script then refuses every call
  // ("the host bridge is not available in this page"), which keeps the per-frame check whole.
  if (const auto& extension_dir = web_extension_dir()) {
    webkit_web_context_set_web_extensions_directory(context, extension_dir->c_str());
  }
  webkit_web_context_register_uri_scheme(context, "velkaris", serve, &sink, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "velkaris");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "velkaris");
}

std::string bridge_transport_script() {
  return "(() => { const t = globalThis.__velkarisIpc; delete globalThis.__velkarisIpc; "
         "return t || null; })()";
}

}  // namespace velkaris::shell::gtk
