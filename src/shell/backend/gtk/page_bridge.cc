#include "shell/backend/gtk/page_bridge.h"

#include <gio/gunixfdlist.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "shell/backend/gtk/message_socket.h"
#include "shell/backend/gtk/page_channel.h"
#include "shell/backend/gtk/sandbox_probe.h"
#include "shell/backend/gtk/webext_location.h"
#include "shell/common/fatal.h"
#include "shell/policy/local_origin.h"
#include "url/url.h"

namespace velkaris::shell::gtk {

struct PageBridge::Link {
  std::unique_ptr<MessageSocket> socket;
};

class PageBridge::Frame final : public bridge::FrameChannel {
 public:
  Frame(WebKitWebView* view, std::weak_ptr<const CurrentDocuments> current, guint64 id,
        guint64 document, Route route)
      : current_(std::move(current)), id_(id), document_(document), route_(std::move(route)) {
    g_set_weak_pointer(&view_, view);
  }
  ~Frame() override { g_clear_weak_pointer(&view_); }

  void transmit(std::string message) override {
    if (view_ == nullptr || !current()) return;
    GVariant* parameters = g_variant_new("(tts)", id_, document_, message.c_str());
    if (route_.id == nullptr) {
      webkit_web_view_send_message_to_page(
          view_,
          webkit_user_message_new(page_channel::user_message_name(page_channel::kDeliver),
                                  parameters),
          nullptr, nullptr, nullptr);
    } else if (auto link = route_.link.lock()) {
      link->socket->send(page_channel::kDeliver, parameters);
    } else {
      g_variant_unref(g_variant_ref_sink(parameters));
    }
  }
  bool current() const override {
    auto documents = current_.lock();
    if (!documents) return false;
    auto found = documents->find(id_);
    return found != documents->end() && found->second.document == document_ &&
           found->second.via == route_.id;
  }
  guint64 document() const { return document_; }
  const Link* via() const { return route_.id; }

 private:
  WebKitWebView* view_ = nullptr;
  std::weak_ptr<const CurrentDocuments> current_;
  guint64 id_;
  guint64 document_;
  Route route_;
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
  if (g_strcmp0(name, page_channel::kRequest) == 0) {
    self->on_channel_request(message);
    return TRUE;
  }
  for (char kind : {page_channel::kDocument, page_channel::kCall}) {
    if (g_strcmp0(name, page_channel::user_message_name(kind)) != 0) continue;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters != nullptr &&
        g_variant_is_of_type(parameters, page_channel::view_receives(kind))) {
      self->on_link_message(Route{}, kind, parameters);
    }
    return TRUE;
  }
  return FALSE;
}

void PageBridge::on_channel_request(WebKitUserMessage* request) {
  int ends[2];
  GUnixFDList* handed = nullptr;
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) == 0) {
    handed = g_unix_fd_list_new();
    const bool added = g_unix_fd_list_append(handed, ends[1], nullptr) == 0;
    close(ends[1]);
    if (added) {
      auto link = std::make_shared<Link>();
      Route route{link, link.get()};
      link->socket = std::make_unique<MessageSocket>(
          ends[0], page_channel::view_receives,
          [this, route](char kind, GVariant* body) { on_link_message(route, kind, body); },
          [this, id = link.get()] { on_link_closed(id); });
      links_.push_back(std::move(link));
    } else {
      close(ends[0]);
      g_clear_object(&handed);
    }
  }
  // Without a socket in the reply the page keeps to user messages.
  webkit_user_message_send_reply(
      request, handed != nullptr
                   ? webkit_user_message_new_with_fd_list(page_channel::kRequest, nullptr, handed)
                   : webkit_user_message_new(page_channel::kRequest, nullptr));
  if (handed != nullptr) g_object_unref(handed);
}

void PageBridge::on_link_message(const Route& route, char kind, GVariant* body) {
  if (kind == page_channel::kDocument) {
    guint64 frame_id = 0;
    guint64 document = 0;
    g_variant_get(body, "(tt)", &frame_id, &document);
    on_document(frame_id, document, route.id);
  } else if (kind == page_channel::kCall) {
    on_call(body, route);
  }
}

void PageBridge::on_link_closed(const Link* link) {
  // The page, or its whole web process, has gone: so have the documents it announced.
  for (auto it = current_->begin(); it != current_->end();) {
    if (it->second.via == link) {
      channels_.erase(it->first);
      it = current_->erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(links_, [link](const auto& held) { return held.get() == link; });
}

void PageBridge::on_document(guint64 frame_id, guint64 document, const Link* via) {
  auto found = current_->find(frame_id);
  // A page may only speak for the frames it announced itself: another web process's page
  // that once showed this frame says nothing of what it shows now.
  if (found != current_->end() && found->second.via != via && document == 0) return;
  channels_.erase(frame_id);
  if (document == 0) {
    current_->erase(frame_id);
  } else {
    (*current_)[frame_id] = Announced{document, via};
  }
}

void PageBridge::on_call(GVariant* parameters, const Route& route) {
  guint64 frame_id = 0;
  guint64 document = 0;
  const char* url = nullptr;
  gboolean opaque = FALSE;
  const char* text = nullptr;
  g_variant_get(parameters, "(tt&sb&s)", &frame_id, &document, &url, &opaque, &text);
  std::shared_ptr<Frame>& channel = channels_[frame_id];
  if (!channel || channel->document() != document || channel->via() != route.id) {
    channel = std::make_shared<Frame>(view_, current_, frame_id, document, route);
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

// Asked once per process, so that the player reads the line once and every context's web
// processes are confined alike. Started before the first context is made, so that bubblewrap
// runs while the engine builds it, and on the main thread, where the engine starts its
// processes (see SandboxCheck).
std::optional<SandboxCheck>& sandbox_check() {
  static std::optional<SandboxCheck> check;
  if (!check) check.emplace();
  return check;
}

bool web_sandbox_usable() {
  static const bool usable = [] {
    const std::optional<std::string> reason = sandbox_check()->result();
    if (reason) {
      const std::string line =
          program_message("the web engine's sandbox cannot start on this system (" + *reason +
                          "): pages run without it, with the player's own rights\n");
      std::fputs(line.c_str(), stderr);
    }
    return !reason;
  }();
  return usable;
}

}  // namespace

void begin_web_sandbox_check() { (void)sandbox_check(); }

void prepare_web_context(WebKitWebContext* context, EventSink& sink) {
  // The default context is shared by views without a profile: prepare it once.
  if (g_object_get_data(G_OBJECT(context), "velkaris-prepared") != nullptr) return;
  g_object_set_data(G_OBJECT(context), "velkaris-prepared", GINT_TO_POINTER(1));
  // WebKitGTK 4.1 leaves the sandbox off unless asked, and it must be asked, with the paths the
  // web processes need added, before the context starts its first one (later is fatal). The
  // extension's folder is bound read-only: in an installed tree it lies under /usr, which the
  // sandbox has anyway, but a build tree or an extracted copy may be anywhere. The extension's
  // socket to this process crosses the sandbox as a descriptor in WebKit's own messages.
  const bool sandboxed = web_sandbox_usable();
  webkit_web_context_set_sandbox_enabled(context, sandboxed);
  // Without the extension no page gets a transport: the bridge script then refuses every call
  // ("the host bridge is not available in this page"), which keeps the per-frame check whole.
  if (const auto& extension_dir = web_extension_dir()) {
    webkit_web_context_set_web_extensions_directory(context, extension_dir->c_str());
    if (sandboxed) webkit_web_context_add_path_to_sandbox(context, extension_dir->c_str(), TRUE);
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
