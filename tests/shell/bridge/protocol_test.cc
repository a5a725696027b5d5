// The bridge as pages reach it: messages, answers, refusals, frames and bad input.

#include <optional>
#include <string>
#include <vector>

#include "bridge_test_app.h"
#include "shell/common/message.h"

namespace velkaris::shell::testing {
namespace {

using nlohmann::json;

// Raw messages are needed here because the call helpers build well-formed ones. Both methods send
// from the game page in window "main", so a refusal seen through them comes from the message or
// the operation, not from the address.
class BridgeProtocolTest : public BridgeTest {
 protected:
  // The reply to a raw message text from the game page.
  json post(std::string message) {
    auto reply = platform.post_message("main", kSitePage, std::move(message));
    if (!reply) {
      // A fatal assertion cannot be used in a function that returns a value, so the missing reply
      // is recorded as a failure and a null value is returned.
      ADD_FAILURE() << "no reply";
      return json();
    }
    return json::parse(*reply);
  }
  void expect_rejected(std::string message, std::string_view contains) {
    const json reply = post(std::move(message));
    EXPECT_EQ(reply["ok"], false) << reply;
    // The empty default makes a reply without an error text fail this comparison instead of
    // throwing.
    EXPECT_NE(reply.value("error", "").find(contains), std::string::npos) << reply;
  }
};

TEST_F(BridgeProtocolTest, AnAllowedCallRunsAndItsAnswerCarriesTheCallId) {
  start_bridge();
  const json reply = post(R"({"id": 41, "cmd": "window|title", "args": {}})");
  // The whole object is compared, so an extra or missing key in the answer fails as well.
  EXPECT_EQ(reply, (json{{"id", 41}, {"ok", true}, {"value", "Velkaris"}}));
}

TEST_F(BridgeProtocolTest, ARefusedCallDoesNotRunAndItsErrorNamesTheOperation) {
  start_bridge();
  auto refused = call("window|set_fullscreen", {{"value", true}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "window|set_fullscreen not allowed on window \"main\", webview \"main\", URL " +
                std::string(kSitePage));
  // The state of the window is read as well as the error, since an operation could run first and
  // be refused afterwards.
  EXPECT_FALSE(platform.window("main")->fullscreen);
  for (const char* name : {"window|show", "window|close", "window|hide"}) {
    auto result = call(name);
    ASSERT_FALSE(result.ok()) << name;
    EXPECT_NE(result.error().message.find(std::string(name) + " not allowed"), std::string::npos);
  }
  // A "close" that ran would clear this flag, and a "show" that ran would set the next one,
  // because the window starts hidden.
  EXPECT_TRUE(platform.window("main")->exists);
  EXPECT_FALSE(platform.window("main")->visible);
}

TEST_F(BridgeProtocolTest, UnknownNamesAreNotFound) {
  start_bridge();
  // A missing service operation is reported by its bare name, a missing application command with
  // "Command" in front. The second call comes from the local page, so not even that page gets
  // another answer for a name that does not exist.
  EXPECT_EQ(call("fs|read_file", {{"path", "/etc/passwd"}}).error().message,
            "fs|read_file not found");
  EXPECT_EQ(platform.invoke("main", kLocalPage, "window|nope").error().message,
            "window|nope not found");
  // Application commands go to the command handler; without one nothing handles them.
  EXPECT_EQ(call("greet", {{"name", "x"}}).error().message, "Command greet not found");
}

TEST_F(BridgeProtocolTest, TheFramesAddressDecidesNotTheTopPages) {
  start_bridge();
  // A cross-origin iframe inside the game page, and frames without an origin of their own.
  for (const char* frame : {"https://ads.example.net/frame.html", "about:blank",
                            "data:text/html,hi", "blob:https://play.example.com/1234"}) {
    auto result = platform.invoke("main", frame, "window|title");
    ASSERT_FALSE(result.ok()) << frame;
    EXPECT_NE(result.error().message.find("not allowed"), std::string::npos);
  }
  // The control: the page at the top still has its rights, so the refusals above came from the
  // frames' own addresses.
  EXPECT_TRUE(call("window|title").ok());
  // After the window has gone to another site, that site gets nothing.
  platform.load_page("main", "https://evil.example/");
  EXPECT_FALSE(platform.invoke("main", "https://evil.example/", "window|title").ok());
}

TEST_F(BridgeProtocolTest, AReplacedDocumentCannotActThroughWhatAPageKeptOfIt) {
  // A page keeps the bridge of a frame it scripts and sends that frame on to a page with rights
  // (the game site, the local origin): calls through the kept bridge come from the replaced
  // document, run nothing and get no answer, whatever now shows in the frame.
  std::vector<std::string> commands;
  Builder builder = page_services();
  // The handler records names before declining them, so the list would show a command that got as
  // far as the handler even though it was never answered. The list is captured by reference and
  // must outlive the bridge's use of the handler.
  builder.invoke_handler([&](CommandCall& command) {
    commands.push_back(command.name());
    return false;
  });
  start_bridge(std::move(builder));
  for (std::string_view document : {kSitePage, kLocalPage}) {
    SCOPED_TRACE(document);
    // The same call has to succeed before the replacement, otherwise the refusals after it would
    // prove nothing.
    ASSERT_TRUE(platform.invoke("main", document, "window|title").ok());
    platform.replace_document("main", document);
    const auto refused =
        platform.invoke("main", document, "window|set_title", {{"title", "pwned"}});
    // This is not the "not allowed" text: the document gets no reply at all, so it learns nothing
    // about the rights of the address that took its place.
    EXPECT_EQ(refused.error().message, "no answer from the host");
    EXPECT_FALSE(
        platform.invoke("main", document, "shell|open", {{"path", "https://a.example/"}}).ok());
    EXPECT_FALSE(platform.invoke("main", document, "greet", {{"name", "x"}}).ok());
  }
  // The three side effects that could have happened are checked together: a changed title, a
  // launched path and a command seen by the handler.
  EXPECT_EQ(platform.window("main")->title, "Velkaris");
  EXPECT_TRUE(platform.launched().empty());
  EXPECT_TRUE(commands.empty());
  // The page the window loads next has its own rights again.
  platform.load_page("main", kSitePage);
  EXPECT_TRUE(call("window|set_title", {{"title", "again"}}).ok());
}

TEST_F(BridgeProtocolTest, DocumentsWithAnOpaqueOriginHaveNoRightsWhateverTheirAddress) {
  // A sandboxed frame of the game site (user content) and a sandboxed local page.
  start_bridge();
  // Both addresses would normally have rights, so the opaque origin flag alone must cause the
  // refusal.
  for (std::string_view frame : {"https://play.example.com/ugc.html", "velkaris://localhost/x"}) {
    SCOPED_TRACE(frame);
    for (const char* name : {"window|title", "window|set_title", "shell|open"}) {
      // One argument object serves all three operations, with "title" for one and "path" for
      // another. A refusal therefore cannot be a complaint about a missing key.
      const auto refused = platform.invoke("main", frame, name, {{"title", "x"}, {"path", "x"}},
                                           headless::FrameOptions{.opaque_origin = true});
      ASSERT_FALSE(refused.ok()) << name;
      // The suffix tells a developer why an address that looks permitted was refused.
      EXPECT_EQ(refused.error().message, std::string(name) +
                                             " not allowed on window \"main\", "
                                             "webview \"main\", URL " +
                                             std::string(frame) +
                                             " (a document with an opaque origin)");
    }
  }
  EXPECT_EQ(platform.window("main")->title, "Velkaris");
  EXPECT_TRUE(platform.launched().empty());
}

TEST_F(BridgeProtocolTest, ApplicationCommandsReachTheHandlerFromAnyPage) {
  std::vector<std::string> seen;
  Builder builder = page_services();
  builder.invoke_handler([&](CommandCall& command) {
    seen.push_back(command.name());
    // Returning false means the command was not handled, and the caller then gets "Command other
    // not found". Returning true promises an answer through the responder, now or later.
    if (command.name() != "echo") return false;
    // The payload holds either JSON arguments or raw bytes. This access throws for the bytes form,
    // which is fine here because both calls send JSON.
    command.responder().resolve(std::get<json>(command.payload()));
    return true;
  });
  start_bridge(std::move(builder));
  auto echoed = platform.invoke("main", "https://evil.example/", "echo", {{"a", 1}});
  ASSERT_TRUE(echoed.ok()) << echoed.error().message;
  EXPECT_EQ(*echoed, (json{{"a", 1}}));
  EXPECT_EQ(platform.invoke("main", "about:blank", "other").error().message,
            "Command other not found");
  // Both names arrived in call order, one from a foreign site and one from about:blank, so the
  // handler itself must decide which pages it serves.
  EXPECT_EQ(seen, (std::vector<std::string>{"echo", "other"}));
}

TEST_F(BridgeProtocolTest, BadMessagesAreRejectedClearly) {
  start_bridge();
  expect_rejected("{", "not valid JSON");
  expect_rejected("", "not valid JSON");
  expect_rejected("[1, 2]", "not a JSON object");
  expect_rejected(R"({"cmd": "window|title"})", "no call id");
  // A negative number is treated like a missing id, so ids are unsigned.
  expect_rejected(R"({"id": -1, "cmd": "window|title"})", "no call id");
  expect_rejected(R"({"id": 1})", "no command name");
  expect_rejected(R"({"id": 1, "cmd": 5})", "no command name");
  expect_rejected(R"({"id": 1, "cmd": "window|set_title", "args": [1]})",
                  "\"args\" must be a JSON object");
  expect_rejected(R"({"id": 1, "cmd": "greet", "bytes": "***"})", "not a base64 string");
  // The bytes ff and fe never occur in UTF-8. They sit under a key that nobody reads, so the text
  // has to be checked as a whole and not only where an argument is used.
  expect_rejected("{\"id\": 1, \"cmd\": \"window|title\", \"x\": \"\xff\xfe\"}", "not valid UTF-8");
  // The pair c0 af is an overlong form of "/", which a lenient decoder would turn into that
  // character.
  expect_rejected("{\"id\": 1, \"cmd\": \"window|set_title\", \"args\": {\"title\": \"\xc0\xaf\"}}",
                  "not valid UTF-8");
  // An id the host could read is echoed even when the rest is wrong.
  EXPECT_EQ(post(R"({"id": 9})")["id"], 9);
  EXPECT_TRUE(post("{")["id"].is_null());
}

TEST_F(BridgeProtocolTest, EveryCallOfTheBridgeScriptSettlesEvenWhenItsMessageIsRejected) {
  // The bridge script writes {"id":<n>,"cmd":...}: the id is read from the start of a message
  // that cannot be decoded, so that the page's promise is rejected instead of left pending.
  start_bridge();
  std::string big = R"({"id":11,"cmd":"window|set_title","args":{"title":")";
  // The filler alone is as long as the limit, so the text around it pushes the message over.
  big.append(bridge::kMaxMessageBytes, 'a');
  big += "\"}}";
  std::string deep = R"({"id":12,"cmd":"window|title","args":{"x":)";
  // A hundred arrays plus the call object and its arguments are enough to pass the nesting limit,
  // while the message stays short.
  deep += std::string(100, '[') + std::string(100, ']') + "}}";
  // The id 9007199254740991 is 2^53 - 1, the largest one accepted. In the null cases the leading
  // zero, the minus sign and the space after the brace each break the exact form, so no id is
  // guessed.
  const struct {
    std::string message;
    json id;
    std::string_view error;
  } cases[] = {
      {big, 11, "exceeds the limit"},
      {deep, 12, "nests deeper than"},
      {R"({"id":13,"cmd":"window|title","args":{)", 13, "not valid JSON"},
      {"{\"id\":14,\"cmd\":\"window|title\",\"x\":\"\xff\"}", 14, "not valid UTF-8"},
      {R"({"id":9007199254740991,"cmd":"window|set_title","args":})", 9007199254740991ull,
       "not valid JSON"},
      // Not the bridge script's form: nothing to match the answer with.
      {R"({"id":007,"cmd":"x|y",)", nullptr, "not valid JSON"},
      {R"({"id":-1,"cmd":"x|y",)", nullptr, "not valid JSON"},
      {R"({ "id":15,"cmd":"x|y",)", nullptr, "not valid JSON"},
  };
  for (const auto& c : cases) {
    const json reply = post(c.message);
    SCOPED_TRACE(reply.dump().substr(0, 200));
    EXPECT_EQ(reply["id"], c.id);
    EXPECT_EQ(reply["ok"], false);
    EXPECT_NE(reply.value("error", "").find(c.error), std::string::npos);
  }
  // Two of the rejected messages name "window|set_title" and were cut or oversized. Recovering
  // their id must not lead to running them.
  EXPECT_EQ(platform.window("main")->title, "Velkaris");
}

TEST_F(BridgeProtocolTest, LoneSurrogatesBecomeReplacementCharacters) {
  // JSON.stringify writes a lone surrogate (text cut inside an emoji) as an escape.
  start_bridge();
  const struct {
    std::string_view title_json;
    std::string_view title;
  } cases[] = {
      {R"("cut \ud83d")", "cut \xef\xbf\xbd"},
      {R"("\ude00 low")", "\xef\xbf\xbd low"},
      {R"("\ud83d\ud83d\ude00")", "\xef\xbf\xbd\xf0\x9f\x98\x80"},  // the pair is kept
      {R"("\\ud800 is text")", "\\ud800 is text"},                  // an escaped backslash
      {R"("\u00e9\n")", "\xc3\xa9\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title_json);
    const json reply = post(R"({"id":1,"cmd":"window|set_title","args":{"title":)" +
                            std::string(c.title_json) + "}}");
    EXPECT_EQ(reply["ok"], true) << reply;
    EXPECT_EQ(platform.window("main")->title, c.title);
  }
}

TEST_F(BridgeProtocolTest, IdsBeyondTheScriptsIntegerRangeDoNotRun) {
  start_bridge();
  // This id is 2^53 + 1, which a script number cannot hold: it would round to 9007199254740992,
  // and the answer could be matched to a different call. The reply therefore carries null instead
  // of an id.
  const json refused =
      post(R"({"id":9007199254740993,"cmd":"window|set_title","args":{"title":"x"}})");
  EXPECT_TRUE(refused["id"].is_null());
  EXPECT_EQ(refused["ok"], false);
  // The value is a whole number, 1000, but it is written as a floating-point literal, and only
  // integer literals count as ids.
  EXPECT_EQ(post(R"({"id":1e3,"cmd":"window|set_title","args":{"title":"x"}})")["ok"], false);
  EXPECT_EQ(platform.window("main")->title, "Velkaris");
  const json largest =
      post(R"({"id":9007199254740991,"cmd":"window|set_title","args":{"title":"y"}})");
  EXPECT_EQ(largest["id"], 9007199254740991ull);
  EXPECT_EQ(largest["ok"], true);
  EXPECT_EQ(platform.window("main")->title, "y");
}

TEST_F(BridgeProtocolTest, OversizedAndDeeplyNestedMessagesAreRejected) {
  start_bridge();
  std::string big = R"({"id": 1, "cmd": "window|set_title", "args": {"title": ")";
  big.append(bridge::kMaxMessageBytes, 'a');
  big += "\"}}";
  expect_rejected(big, "exceeds the limit");
  EXPECT_EQ(platform.window("main")->title, "Velkaris");

  std::string deep = R"({"id": 1, "cmd": "window|title", "args": {"x": )";
  // At this depth a parser that recurses for each bracket could exhaust the stack, so the depth
  // has to be limited before or during parsing, not after it.
  deep += std::string(100000, '[') + std::string(100000, ']') + "}}";
  expect_rejected(deep, "nests deeper than");
  // Brackets inside strings are text, not nesting.
  const std::string brackets(1000, '[');
  auto titled = call("window|set_title", {{"title", brackets}});
  EXPECT_TRUE(titled.ok());
  EXPECT_EQ(platform.window("main")->title, brackets);
}

TEST_F(BridgeProtocolTest, WrongArgumentsNameTheKeyAndTheTypes) {
  start_bridge();
  // The operation is allowed, so the error comes from reading the arguments. It names the key
  // first and the command second, and the three cases differ only in the reason at the end.
  EXPECT_EQ(call("window|set_title").error().message,
            "invalid args `title` for command `window|set_title`: command window|set_title "
            "missing required key title");
  EXPECT_EQ(call("window|set_title", {{"title", 5}}).error().message,
            "invalid args `title` for command `window|set_title`: invalid type: integer `5`, "
            "expected a string");
  // "AAE=" decodes to the two bytes 00 01. A call with bytes has no named arguments, so looking up
  // "title" fails with its own explanation, not with "missing required key".
  const json bytes_call = post(R"({"id": 3, "cmd": "window|set_title", "bytes": "AAE="})");
  EXPECT_EQ(bytes_call["error"],
            "invalid args `title` for command `window|set_title`: command window|set_title "
            "expected a value for key title but the IPC call used a bytes payload");
}

TEST_F(BridgeProtocolTest, ABurstOfCallsIsAnsweredOneByOne) {
  start_bridge();
  for (int i = 0; i < 5000; ++i) {
    // The remainder picks the outcome: 0 is allowed, 1 is refused and 2 is unknown. Ids 0 and 3
    // succeed while 1, 2, 4 and 5 fail, so good and bad calls alternate through the whole run.
    const std::string name = i % 3 == 0 ? "window|title" : i % 3 == 1 ? "window|close" : "x|y";
    auto reply = platform.post_message(
        "main", kSitePage,
        "{\"id\": " + std::to_string(i) + ", \"cmd\": \"" + name + "\", \"args\": {}}");
    ASSERT_TRUE(reply.has_value()) << i;
    const json answer = json::parse(*reply);
    ASSERT_EQ(answer["id"], i);
    ASSERT_EQ(answer["ok"], i % 3 == 0) << answer;
  }
  EXPECT_TRUE(platform.loop_running());
  // The burst held 1,667 close calls, and none of them may have taken effect.
  EXPECT_TRUE(platform.window("main")->exists);
}

// A batch as the bridge script writes it: the calls' own texts, in an array.
std::string batch_of(const std::vector<std::string>& calls) {
  std::string text = "[";
  // A length above one means that something follows the opening bracket, so a comma is due. An
  // empty text later in the list still gets its comma and leaves an empty element, as in "[1,,2]".
  for (const std::string& call : calls) text += (text.size() > 1 ? "," : "") + call;
  return text + "]";
}

std::string call_text(int id, std::string_view name, std::string_view args = "{}") {
  // Name and arguments are pasted in without escaping, so callers must pass text that is already
  // valid inside JSON, or deliberately broken.
  return "{\"id\":" + std::to_string(id) + ",\"cmd\":\"" + std::string(name) +
         "\",\"args\":" + std::string(args) + "}";
}

json ids_of(const std::vector<json>& replies) {
  // A reply to an unreadable call contributes null, so the result keeps one entry per reply and
  // its order can be compared directly.
  json ids = json::array();
  for (const json& reply : replies) ids.push_back(reply["id"]);
  return ids;
}

TEST_F(BridgeProtocolTest, ABatchIsHandledCallByCallAndAnsweredInOneDelivery) {
  start_bridge();
  // Without this listener the emit inside the batch would succeed but leave no event to count at
  // the end.
  ASSERT_TRUE(call("event|listen", {{"event", "score"}}).ok());
  // The listen call has already produced a reply and a delivery, so both counts are taken here and
  // only what the batch adds is compared.
  const std::size_t replies_before = platform.frame_replies("main", kSitePage).size();
  const std::size_t deliveries_before = platform.frame_deliveries("main", kSitePage);
  // Brackets, braces and commas inside strings belong to their call, not to the batch.
  const std::string title = "a, [b] {c} \\\" ,]";
  platform.post_message("main", kSitePage,
                        batch_of({call_text(1, "window|set_title", "{\"title\":\"" + title + "\"}"),
                                  call_text(2, "window|close"), call_text(3, "x|y"),
                                  call_text(4, "event|emit", R"({"event":"score","payload":4})"),
                                  call_text(5, "window|set_title", R"({"title":5})"), "", "7",
                                  call_text(8, "window|title"), "{\"id\":9,\"cmd\":"}));

  // Nine answers go out in a single delivery, which is the point of sending the calls together.
  EXPECT_EQ(platform.frame_deliveries("main", kSitePage), deliveries_before + 1);
  std::vector<json> replies = platform.frame_replies("main", kSitePage);
  replies.erase(replies.begin(), replies.begin() + static_cast<std::ptrdiff_t>(replies_before));
  // Every call settles in order, each as if it had come alone; a broken one takes nothing
  // from its neighbours, and one whose id can be read still gets its answer. (A call left open
  // at the end takes whatever follows it, as it would in any JSON text.)
  EXPECT_EQ(ids_of(replies), (json{1, 2, 3, 4, 5, nullptr, nullptr, 8, 9}));
  std::vector<bool> ok;
  for (const json& reply : replies) ok.push_back(reply["ok"].get<bool>());
  // In order: title set, close refused, name unknown, event sent, wrong argument type, empty
  // element, a number instead of an object, title read, text cut off.
  EXPECT_EQ(ok, (std::vector<bool>{true, false, false, true, false, false, false, true, false}));
  EXPECT_NE(replies[1]["error"].get<std::string>().find("window|close not allowed"),
            std::string::npos);
  // Call 8 reads the title that call 1 set, so the calls of a batch run one after another in their
  // order. The escaped quote in the message has become a plain one.
  EXPECT_EQ(replies[7]["value"], "a, [b] {c} \" ,]");
  EXPECT_EQ(platform.frame_events("main", kSitePage).size(), 1u);
  EXPECT_TRUE(platform.window("main")->exists);
}

TEST_F(BridgeProtocolTest, EachCallOfABatchKeepsTheLimitsOfALoneCall) {
  start_bridge();
  // The batch's own array does not count towards a call's nesting.
  std::string nested = "0";
  // The call object and its arguments are two levels.
  for (int i = 0; i < bridge::kMaxNestingDepth - 2; ++i) nested = "[" + nested + "]";
  const std::string deepest_allowed = call_text(1, "window|title", "{\"x\":" + nested + "}");
  // Sent alone first, so that its success inside the batch can only mean that the batch's own
  // array was not counted.
  ASSERT_EQ(post(deepest_allowed)["ok"], true);
  const std::string too_deep = call_text(2, "window|title", "{\"x\":[" + nested + "]}");
  platform.post_message("main", kSitePage,
                        batch_of({deepest_allowed, too_deep, call_text(3, "window|title")}));
  const std::vector<json> replies = platform.frame_replies("main", kSitePage);
  ASSERT_GE(replies.size(), 3u);
  // The lone call above left a reply too, so only the last three belong to the batch.
  const std::vector<json> last(replies.end() - 3, replies.end());
  EXPECT_EQ(ids_of(last), (json{1, 2, 3}));
  EXPECT_EQ(last[0]["ok"], true);
  EXPECT_NE(last[1]["error"].get<std::string>().find("nests deeper than"), std::string::npos);
  EXPECT_EQ(last[2]["ok"], true);
}

TEST_F(BridgeProtocolTest, AnOverlongBatchRunsNothing) {
  start_bridge();
  std::vector<std::string> calls;
  // The inclusive bound creates one call more than the limit.
  for (std::size_t i = 0; i <= bridge::kMaxBatchCalls; ++i) {
    calls.push_back(call_text(static_cast<int>(i) + 1, "window|set_title", R"({"title":"x"})"));
  }
  expect_rejected(batch_of(calls), "batch of more than 1000 calls");
  // Not even the calls within the limit ran: the batch is counted before its first call is carried
  // out, and the page gets one error for the whole message.
  EXPECT_EQ(platform.window("main")->title, "Velkaris");

  // With one call removed the batch has exactly the permitted number and runs.
  calls.pop_back();
  platform.post_message("main", kSitePage, batch_of(calls));
  EXPECT_EQ(platform.window("main")->title, "x");

  // The first element is a complete, permitted call, followed by an oversized string. The title
  // staying "x" shows that the size is checked before any element runs.
  std::string big = "[" + call_text(1, "window|set_title", R"({"title":"y"})") + ",\"";
  big.append(bridge::kMaxMessageBytes, 'a');
  expect_rejected(big + "\"]", "exceeds the limit");
  EXPECT_EQ(platform.window("main")->title, "x");
}

TEST_F(BridgeProtocolTest, ALargeBatchOfAnswersGoesOutInPartsAndLateAnswersAlone) {
  Builder builder = page_services();
  std::optional<Responder> kept;
  builder.invoke_handler([&](CommandCall& command) {
    if (command.name() != "later") return false;
    // The responder outlives the handler's return, which is what lets call 9 be answered long
    // after its batch has been handled.
    kept = command.responder();
    return true;
  });
  start_bridge(std::move(builder));
  // Eight answers of 300 KiB each make 2,400 KiB, more than one delivery may gather, while a
  // single answer still fits in one message.
  const std::string title(300 * 1024, 't');
  ASSERT_TRUE(call("window|set_title", {{"title", title}}).ok());
  const std::size_t deliveries_before = platform.frame_deliveries("main", kSitePage);
  std::vector<std::string> calls;
  for (int i = 1; i <= 8; ++i) calls.push_back(call_text(i, "window|title"));
  calls.push_back(call_text(9, "later"));
  platform.post_message("main", kSitePage, batch_of(calls));
  // About 2.4 MB of answers: more than one delivery, none of them over the flush size by
  // more than one answer.
  const std::size_t deliveries = platform.frame_deliveries("main", kSitePage) - deliveries_before;
  EXPECT_GE(deliveries, 2u);
  // The upper bound matters as much as the lower one: sending each answer by itself would give
  // eight deliveries.
  EXPECT_LE(deliveries, 4u);
  std::vector<json> replies = platform.frame_replies("main", kSitePage);
  ASSERT_GE(replies.size(), 8u);
  // Call 9 is still open, so the last eight replies are the titles. A waiting call does not hold
  // back the answers that are ready.
  for (std::size_t i = replies.size() - 8; i < replies.size(); ++i) {
    EXPECT_EQ(replies[i]["value"], title);
  }
  ASSERT_TRUE(kept.has_value());
  kept->resolve(json("done"));
  // The batch is over by now, so the late answer gets a delivery of its own instead of waiting for
  // others to join it.
  EXPECT_EQ(platform.frame_deliveries("main", kSitePage) - deliveries_before, deliveries + 1);
  EXPECT_EQ(platform.frame_replies("main", kSitePage).back(),
            (json{{"id", 9}, {"ok", true}, {"value", "done"}}));
}

TEST_F(BridgeProtocolTest, EventsReachListenersOfTheirNameUntilTheyUnlisten) {
  start_bridge();
  const std::string other_frame = "velkaris://localhost/index.html";
  // The answer's value is the listener's id, which is needed below to recognise the event and to
  // remove the listener.
  auto first = call("event|listen", {{"event", "score"}});
  auto second = platform.invoke("main", other_frame, "event|listen", {{"event", "score"}});
  auto unrelated = call("event|listen", {{"event", "chat"}});
  ASSERT_TRUE(first.ok() && second.ok() && unrelated.ok());

  ASSERT_TRUE(call("event|emit", {{"event", "score"}, {"payload", {{"points", 3}}}}).ok());
  auto events = platform.frame_events("main", kSitePage);
  // The page also listens for "chat", so a count of one shows that events are matched by name.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0],
            (json{{"event", "score"}, {"listener", *first}, {"payload", {{"points", 3}}}}));
  EXPECT_EQ(platform.frame_events("main", other_frame).size(), 1u);

  // A frame cannot remove another frame's listener.
  ASSERT_TRUE(call("event|unlisten", {{"event", "score"}, {"id", *second}}).ok());
  ASSERT_TRUE(call("event|unlisten", {{"event", "score"}, {"id", *first}}).ok());
  ASSERT_TRUE(call("event|emit_to", {{"target", "main"}, {"event", "score"}}).ok());
  EXPECT_EQ(platform.frame_events("main", kSitePage).size(), 1u);
  EXPECT_EQ(platform.frame_events("main", other_frame).size(), 2u);
  // A target that does not exist is not an error. The event simply reaches nobody, so the count
  // below stays at two.
  EXPECT_TRUE(call("event|emit_to", {{"target", "nobody"}, {"event", "score"}}).ok());
  EXPECT_EQ(platform.frame_events("main", other_frame).size(), 2u);

  // Event names are checked both when sending and when listening: a space is refused in the first
  // case, an empty name in the second.
  EXPECT_FALSE(call("event|emit", {{"event", "no spaces"}}).ok());
  EXPECT_FALSE(call("event|listen", {{"event", ""}}).ok());
}

TEST_F(BridgeProtocolTest, ANewPageDropsTheOldPagesListeners) {
  start_bridge();
  ASSERT_TRUE(call("event|listen", {{"event", "tick"}}).ok());
  // The address is the same as before, so listeners must be tied to the loaded document and not to
  // its address.
  platform.load_page("main", kSitePage);
  ASSERT_TRUE(call("event|emit", {{"event", "tick"}}).ok());
  EXPECT_TRUE(platform.frame_events("main", kSitePage).empty());
}

TEST(MessageCodecTest, BatchesSplitAtTheirOwnCommasOnly) {
  // Splitting finds boundaries and does not validate. "[1,," style gaps give empty elements, "{]}"
  // is handed on whole because the stray bracket does not end the open brace, and an unclosed
  // string swallows the rest, including the final bracket. Broken elements are left for the
  // decoder to reject one by one.
  const struct {
    std::string_view text;
    std::vector<std::string_view> elements;
  } cases[] = {
      {"[]", {}},
      {"[ ]", {}},
      {"[{\"a\":1}]", {"{\"a\":1}"}},
      {"[{\"a\":[1,2]}, {\"b\":{\"c\":3,\"d\":4}}]",
       {"{\"a\":[1,2]}", "{\"b\":{\"c\":3,\"d\":4}}"}},
      {R"(["a,b", "c\",d", "e\\", "f"])", {R"("a,b")", R"("c\",d")", R"("e\\")", R"("f")"}},
      {"[1,,2]", {"1", "", "2"}},
      {"[1,", {"1", ""}},
      {"[{]},3]", {"{]}", "3"}},
      {"[\"open, 2]", {"\"open, 2"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bridge::split_batch(c.text, 100), c.elements) << c.text;
  }
  // The second argument caps the number of elements: splitting stops after two and ignores the
  // rest, so a huge batch costs no more than the cap allows.
  EXPECT_EQ(bridge::split_batch("[1,2,3,4]", 2), (std::vector<std::string_view>{"1", "2"}));
  EXPECT_FALSE(bridge::is_batch("{\"id\":1}"));
  EXPECT_FALSE(bridge::is_batch(""));
}

TEST(MessageCodecTest, Base64RoundTripsAndRejectsBadText) {
  // Lengths zero to three cover each padding case: one byte ends in "==", two in "=", three in
  // none. The last value needs its explicit length because it starts with a zero byte, where a
  // plain C string would end.
  for (std::string bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                            std::string("\0\xff\x10", 3)}) {
    EXPECT_EQ(bridge::base64_decode(bridge::base64_encode(bytes)), bytes);
  }
  // In order: a lone character, padding in the middle, too much padding, a character outside the
  // alphabet, and more data after the padding.
  for (const char* bad : {"a", "ab=c", "a===", "ab!d", "AA==AA=="}) {
    EXPECT_FALSE(bridge::base64_decode(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace velkaris::shell::testing
