#include "shell/gtk/page_bridge.h"

#include <utility>

#include "shell/bridge/local_origin.h"
#include "url/url.h"

#ifndef VELKARIS_WEBEXT_DIR
#error "VELKARIS_WEBEXT_DIR names the folder of the bridge's web extension"
#endif

namespace velkaris::shell::gtk {

class PageBridge::Frame final : public bridge::FrameChannel {
 public:
  Frame(WebKitWebView* view, guint64 id, guint64 document) : id_(id), document_(document) {
    g_set_weak_pointer(&view_, view);
  }
  ~Frame() override { g_clear_weak_pointer(&view_); }

  void send(std::string message) override {
    if (view_ == nullptr) return;
    GVariant* parameters = g_variant_new("(tts)", id_, document_, message.c_str());
    webkit_web_view_send_message_to_page(
        view_, webkit_user_message_new("velkaris-deliver", parameters), nullptr, nullptr, nullptr);
  }
  guint64 document() const { return document_; }

 private:
  WebKitWebView* view_ = nullptr;
  guint64 id_;
  guint64 document_;
};

PageBridge::PageBridge(WebKitWebView* view, std::string label, EventSink& sink)
    : view_(view), label_(std::move(label)), sink_(sink) {
  g_signal_connect(view_, "user-message-received", G_CALLBACK(on_message), this);
}

PageBridge::~PageBridge() { g_signal_handlers_disconnect_by_data(view_, this); }

void PageBridge::forget_frames() { frames_.clear(); }

gboolean PageBridge::on_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* self = static_cast<PageBridge*>(data);
  if (g_strcmp0(webkit_user_message_get_name(message), "velkaris-call") != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ttss)"))) {
    return TRUE;
  }
  guint64 frame_id = 0;
  guint64 document = 0;
  const char* uri = nullptr;
  const char* text = nullptr;
  g_variant_get(parameters, "(tt&s&s)", &frame_id, &document, &uri, &text);
  std::shared_ptr<Frame>& frame = self->frames_[frame_id];
  if (!frame || frame->document() != document) {
    frame = std::make_shared<Frame>(self->view_, frame_id, document);
  }
  self->sink_.bridge_call(bridge::BridgeCall{self->label_, self->label_, uri, text, frame});
  return TRUE;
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
  webkit_web_context_set_web_extensions_directory(context, VELKARIS_WEBEXT_DIR);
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
