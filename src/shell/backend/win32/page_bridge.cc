#include "shell/backend/win32/page_bridge.h"

#include <shlwapi.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "shell/common/bridge_call.h"
#include "shell/policy/local_origin.h"
#include "shell/support/windows_text.h"
#include "url/url.h"

namespace velkaris::shell::win32::webview {
namespace {

// What may wait for a document while the view navigates away from it (see TopFrame).
constexpr std::size_t kMaxHeldMessages = 10000;
constexpr std::size_t kMaxHeldBytes = 128 * 1024 * 1024;

const wchar_t* reason_phrase(int status) {
  switch (status) {
    case 200:
      return L"OK";
    case 404:
      return L"Not Found";
    case 500:
      return L"Internal Server Error";
    default:
      return status >= 200 && status < 300 ? L"OK" : L"Error";
  }
}

void post_to_page(State& state, const std::string& message) {
  state.view->PostWebMessageAsString(widen(message).c_str());
}

}  // namespace

// What tells the documents the view shows apart, as far as an address can: its origin (which
// same-document navigations cannot change), or for an opaque origin the address without its
// fragment. Empty for an address that does not parse, which matches nothing.
std::string document_key_of(std::string_view address) {
  const std::optional<url::Url> url = url::Url::parse(address);
  if (!url) return {};
  std::string origin = url->origin();
  if (origin != "null") return origin;
  const std::string& href = url->href();
  return href.substr(0, href.find('#'));
}

void replace_document(State& state, std::string key) {
  ++state.document;
  state.document_key = std::move(key);
  state.channel.reset();
  state.held.clear();
  state.held_bytes = 0;
}

void forget_document(State& state) {
  replace_document(state, {});
  state.navigations.clear();
}

void navigation_started(State& state, std::uint64_t id) {
  if (std::find(state.navigations.begin(), state.navigations.end(), id) ==
      state.navigations.end()) {
    state.navigations.push_back(id);  // a redirect keeps its navigation's id
  }
}

// Navigation `id` committed a new document; any that started before it can no longer commit.
void navigation_committed(State& state, std::uint64_t id) {
  auto found = std::find(state.navigations.begin(), state.navigations.end(), id);
  if (found == state.navigations.end()) return;
  state.navigations.erase(state.navigations.begin(), found + 1);
}

// Navigation `id` ended. Once none is pending, the document that stayed gets what waited for
// it, in order.
void navigation_ended(State& state, std::uint64_t id) {
  std::erase(state.navigations, id);
  if (!state.navigations.empty() || state.held.empty()) return;
  std::vector<std::string> held = std::move(state.held);
  state.held.clear();
  state.held_bytes = 0;
  for (const std::string& message : held) {
    if (state.view) post_to_page(state, message);
  }
}

// The top-level document a call came from. WebView2 gives no handle on a document, and
// PostWebMessageAsString posts to whatever document the view shows when the message gets
// there, so the channel judges by the view's navigation events: a message for the current
// document goes out at once while no top-level navigation is pending, waits while one is (the
// renderer may have committed the next document before the host hears of it), and is dropped
// once another document has replaced this one.
class TopFrame final : public bridge::FrameChannel {
 public:
  // No `document`: a document the view no longer shows.
  TopFrame(std::weak_ptr<State> state, std::optional<std::uint64_t> document)
      : state_(std::move(state)), document_(document) {}
  void transmit(std::string message) override {
    auto state = state_.lock();
    if (!state || !state->view || !current_in(*state)) return;
    if (state->navigations.empty()) {
      post_to_page(*state, message);
      return;
    }
    // A page that floods calls while its navigation hangs gets no answer beyond these bounds.
    if (state->held.size() >= kMaxHeldMessages ||
        message.size() > kMaxHeldBytes - state->held_bytes) {
      return;
    }
    state->held_bytes += message.size();
    state->held.push_back(std::move(message));
  }
  bool current() const override {
    auto state = state_.lock();
    return state && current_in(*state);
  }

 private:
  bool current_in(const State& state) const { return document_ == state.document; }

  std::weak_ptr<State> state_;
  std::optional<std::uint64_t> document_;
};

void receive_message(State& s, ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr;
  LPWSTR message = nullptr;
  if (FAILED(args->get_Source(&source))) return;
  const std::string frame_url = narrow(take_string(source));
  // Messages that are not text are not bridge calls.
  if (FAILED(args->TryGetWebMessageAsString(&message))) return;
  bridge::BridgeCall call;
  call.window_label = s.window_label;
  call.webview_label = s.label;
  // The sender's address, even while a navigation elsewhere is pending.
  call.frame_url = frame_url;
  call.message = narrow(take_string(message));
  // WebView2 raises this event for the view's top-level document only (frames have
  // their own), so a sender of another origin than the document shown is one shown
  // before, whose message arrived late: its channel is never current. Which document
  // sent it is decided now; the call itself (a dialog, say) runs later.
  if (!s.document_key.empty() && document_key_of(frame_url) == s.document_key) {
    if (!s.channel) s.channel = std::make_shared<TopFrame>(s.self, s.document);
    call.frame = s.channel;
  } else {
    call.frame = std::make_shared<TopFrame>(s.self, std::nullopt);
  }
  later(s,
        [call = std::move(call)](State& page) mutable { page.sink->bridge_call(std::move(call)); });
}

namespace {

// The answer to a request for the local origin: its file, or 404 for what the filter let through
// but is not the exact local host (a user name, another port), which must not reach the network.
LocalResponse local_answer(State& state, std::string_view address) {
  const std::optional<url::Url> url = url::Url::parse(address);
  if (!url || !bridge::is_local_page(*url, bridge::kHttpLocalOrigin) || !url->username().empty() ||
      !url->password().empty()) {
    return LocalResponse{404, "text/plain", "Not Found"};
  }
  const std::string path =
      url->pathname().empty() ? std::string(1, '/') : std::string(url->pathname());
  return state.sink->local_request(path);
}

void answer_request(State& state, ICoreWebView2WebResourceRequestedEventArgs* args,
                    std::string_view address) {
  const LocalResponse response = local_answer(state, address);
  if (!state.environment) return;
  IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(response.body.data()),
                                      static_cast<UINT>(response.body.size()));
  const std::wstring reason = reason_phrase(response.status);
  std::wstring headers;
  if (!response.content_type.empty()) headers = L"Content-Type: " + widen(response.content_type);
  Ref<ICoreWebView2WebResourceResponse> answer;
  if (SUCCEEDED(state.environment->CreateWebResourceResponse(
          stream, response.status, reason.c_str(), headers.c_str(), answer.out()))) {
    args->put_Response(answer.get());
  }
  if (stream != nullptr) stream->Release();
}

}  // namespace

// The engine waits for the answer through a deferral while the loop makes it.
void serve_local(State& state, ICoreWebView2WebResourceRequestedEventArgs* args) {
  Ref<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.out())) || !request) return;
  LPWSTR raw_uri = nullptr;
  if (FAILED(request->get_Uri(&raw_uri))) return;
  std::string address = narrow(take_string(raw_uri));
  Ref<ICoreWebView2Deferral> deferral;
  if (FAILED(args->GetDeferral(deferral.out())) || !deferral) {
    answer_request(state, args, address);  // not deferrable: answered at once
    return;
  }
  auto held = std::make_shared<
      std::pair<Ref<ICoreWebView2WebResourceRequestedEventArgs>, Ref<ICoreWebView2Deferral>>>(
      Ref<ICoreWebView2WebResourceRequestedEventArgs>::share(args), std::move(deferral));
  state.loop->post([weak = state.self, held, address = std::move(address)] {
    // Gone with its window: the request ends unanswered, as it would in a closed view.
    if (auto locked = weak.lock(); locked && !locked->closed) {
      answer_request(*locked, held->first.get(), address);
    }
    held->second->Complete();
  });
}

std::string bridge_transport_script() {
  return "(window.chrome && window.chrome.webview) ? {"
         "send: (text) => window.chrome.webview.postMessage(text), "
         "receive: (fn) => window.chrome.webview.addEventListener('message', "
         "(event) => fn(event.data))} : null";
}

}  // namespace velkaris::shell::win32::webview
