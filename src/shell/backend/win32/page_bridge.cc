#include "shell/backend/win32/page_bridge.h"

#include <bcrypt.h>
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

// What is kept for a document: its calls while it is not known, and what was posted to it until
// it tells it has it. A document that has not taken this many of its messages is not reading
// them: the oldest go.
constexpr std::size_t kMaxKeptMessages = 10000;
constexpr std::size_t kMaxKeptBytes = 128 * 1024 * 1024;
// A page script's token, and the host's query: 128 random bits in hexadecimal.
constexpr std::size_t kTokenLength = 32;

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

// From the system's generator: a page that could guess the next query could answer it for a
// document not yet shown.
std::string random_nonce() {
  unsigned char bytes[kTokenLength / 2] = {};
  BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// A page script's message: "<token> <received> <body>". `received` is the last of the host's
// messages the document has taken, in order; `body` a bridge call (or a batch of them), nothing
// when the document only tells what it has, or "?<query>" for its answer to the host's query.
struct Envelope {
  std::string token;
  std::uint64_t received = 0;
  std::string body;
};

std::optional<Envelope> open_envelope(std::string text) {
  if (text.size() < kTokenLength + 3 || text[kTokenLength] != ' ') return std::nullopt;
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto is_hex = [&](char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); };
  if (!std::all_of(text.begin(), text.begin() + kTokenLength, is_hex)) return std::nullopt;
  const std::size_t from = kTokenLength + 1;
  const std::size_t space = text.find(' ', from);
  // At most 19 digits: any such number fits.
  if (space == std::string::npos || space == from || space - from > 19) return std::nullopt;
  Envelope envelope;
  for (std::size_t at = from; at < space; ++at) {
    if (!is_digit(text[at])) return std::nullopt;
    envelope.received = envelope.received * 10 + static_cast<std::uint64_t>(text[at] - '0');
  }
  envelope.token = text.substr(0, kTokenLength);
  envelope.body = text.substr(space + 1);
  return envelope;
}

// Asks the document the view shows for its token. The engine may drop the query (a navigation is
// pending), or the document's script not yet listen: it is asked again when the document first
// speaks and when the view's navigations have ended.
void ask_for_token(State& state) {
  if (state.view && state.token.empty() && !state.query.empty()) {
    post_to_page(state, "? " + state.query);
  }
}

void report_call(State& state, bridge::BridgeCall call) {
  later(state,
        [call = std::move(call)](State& page) mutable { page.sink->bridge_call(std::move(call)); });
}

// Everything up to `received` has reached the document that holds `sent_token`.
void acknowledge(State& state, std::uint64_t received) {
  while (!state.sent.empty() && state.sent.front().first <= received) {
    state.sent_bytes -= state.sent.front().second.size();
    state.sent.pop_front();
  }
}

void keep_sent(State& state, std::uint64_t sequence, const std::string& text) {
  while (!state.sent.empty() && (state.sent.size() >= kMaxKeptMessages ||
                                 text.size() > kMaxKeptBytes - state.sent_bytes)) {
    state.sent_bytes -= state.sent.front().second.size();
    state.sent.pop_front();
  }
  if (text.size() > kMaxKeptBytes) return;
  state.sent_bytes += text.size();
  state.sent.emplace_back(sequence, text);
}

}  // namespace

// The top-level document a call came from, known by its token. What is sent for it carries the
// token and a sequence number: the page script takes it only in its own document and only once,
// in order. It is kept until the document tells it has it, and goes out at once while no
// top-level navigation is pending, else once none is (the engine drops what is posted
// meanwhile): see navigation_ended(). Once another document has replaced this one, nothing is
// sent.
class TopFrame final : public bridge::FrameChannel {
 public:
  TopFrame(std::weak_ptr<State> state, std::uint64_t document)
      : state_(std::move(state)), document_(document) {}
  void transmit(std::string message) override {
    auto state = state_.lock();
    if (!state || !state->view || !current_in(*state)) return;
    const std::uint64_t sequence = state->next_sequence++;
    const std::string text = state->token + ' ' + std::to_string(sequence) + ' ' + message;
    keep_sent(*state, sequence, text);
    if (state->navigations.empty()) post_to_page(*state, text);
  }
  bool current() const override {
    auto state = state_.lock();
    return state && current_in(*state);
  }

 private:
  bool current_in(const State& state) const { return document_ == state.document; }

  std::weak_ptr<State> state_;
  std::uint64_t document_;
};

namespace {

// The shown document's token is known: its calls that waited run, in order, and those of other
// documents, which have gone or have not begun as far as the host knows, never will.
void token_known(State& state, std::string token) {
  state.token = std::move(token);
  // The same page script's numbering goes on (its document may have answered the query of the
  // one before it, whose ContentLoading came late).
  if (state.sent_token != state.token) {
    state.sent_token = state.token;
    state.next_sequence = 1;
    state.sent.clear();
    state.sent_bytes = 0;
  }
  state.channel = std::make_shared<TopFrame>(state.self, state.document);
  auto waiting = std::exchange(state.waiting, {});
  state.waiting_bytes = 0;
  for (auto& [sender, call] : waiting) {
    if (sender != state.token) continue;
    call.frame = state.channel;
    report_call(state, std::move(call));
  }
}

}  // namespace

void document_began(State& state) {
  ++state.document;
  state.token.clear();
  state.channel.reset();
  state.query = random_nonce();
  ask_for_token(state);
}

void forget_document(State& state) {
  ++state.document;
  state.token.clear();
  state.channel.reset();
  state.query.clear();
  state.navigations.clear();
  state.waiting.clear();
  state.waiting_bytes = 0;
  state.sent_token.clear();
  state.sent.clear();
  state.sent_bytes = 0;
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

// Navigation `id` ended. Once none is pending, the document that stayed gets again, in order,
// what it has not told it has: the engine may have dropped it, even what was posted before the
// host heard of the navigation (one the page started itself). The page script takes each
// message once.
void navigation_ended(State& state, std::uint64_t id) {
  std::erase(state.navigations, id);
  if (!state.navigations.empty() || !state.view) return;
  ask_for_token(state);
  if (state.token.empty() || state.token != state.sent_token) return;
  for (const auto& [sequence, text] : state.sent) post_to_page(state, text);
}

void receive_message(State& s, ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr;
  LPWSTR message = nullptr;
  if (FAILED(args->get_Source(&source))) return;
  const std::string frame_url = narrow(take_string(source));
  // Messages that are not text are not bridge calls.
  if (FAILED(args->TryGetWebMessageAsString(&message))) return;
  // Nor is text without a page script's envelope (the page's own code posting on the channel).
  std::optional<Envelope> envelope = open_envelope(narrow(take_string(message)));
  if (!envelope) return;
  if (envelope->token == s.sent_token) acknowledge(s, envelope->received);
  if (envelope->body.starts_with('?')) {
    // Only a document shown after the current one began has seen this query: never one gone
    // before, whatever its messages' order against ContentLoading.
    if (s.token.empty() && !s.query.empty() && envelope->body.substr(1) == s.query) {
      token_known(s, std::move(envelope->token));
    }
    return;
  }
  const bool known = !s.token.empty() && envelope->token == s.token;
  if (envelope->body.empty()) {
    // A document telling what it has; one not yet known is asked who it is.
    if (!known) ask_for_token(s);
    return;
  }
  bridge::BridgeCall call;
  call.window_label = s.window_label;
  call.webview_label = s.label;
  // The sender's address, even while a navigation elsewhere is pending.
  call.frame_url = frame_url;
  call.message = std::move(envelope->body);
  if (known) {
    call.frame = s.channel;
    report_call(s, std::move(call));
    return;
  }
  // Another document's, gone or still to come, or the shown one's before its token is known:
  // which it is is not known yet, so it waits.
  const bool first = std::none_of(s.waiting.begin(), s.waiting.end(),
                                  [&](const auto& held) { return held.first == envelope->token; });
  if (s.waiting.size() >= kMaxKeptMessages ||
      call.message.size() > kMaxKeptBytes - s.waiting_bytes) {
    return;
  }
  s.waiting_bytes += call.message.size();
  s.waiting.emplace_back(std::move(envelope->token), std::move(call));
  if (first) ask_for_token(s);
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

// The page script's end: a token of the document's own on every message it sends, and only the
// messages with its token taken, each once and in the order they were posted (one after a gap
// is left: it comes again, after the one missing). Once it has taken messages it tells the host
// how far it has got, and it answers the host's query with its token.
std::string bridge_transport_script() {
  return R"JS((() => {
  const channel = window.chrome && window.chrome.webview;
  if (!channel) return null;
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  const token = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  let received = 0;
  let telling = false;
  let deliver = () => {};
  const post = (body) => channel.postMessage(token + " " + received + " " + body);
  channel.addEventListener("message", (event) => {
    const text = event.data;
    if (typeof text !== "string") return;
    if (text.startsWith("? ")) {
      post("?" + text.slice(2));
      return;
    }
    if (!text.startsWith(token + " ")) return;
    const rest = text.slice(token.length + 1);
    const space = rest.indexOf(" ");
    if (Number(rest.slice(0, space)) !== received + 1) return;
    received += 1;
    if (!telling) {
      telling = true;
      setTimeout(() => {
        telling = false;
        post("");
      }, 0);
    }
    deliver(rest.slice(space + 1));
  });
  post("");
  return { send: (text) => { post(text); }, receive: (fn) => { deliver = fn; } };
})())JS";
}

}  // namespace velkaris::shell::win32::webview
