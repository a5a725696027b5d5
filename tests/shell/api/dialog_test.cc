// Message dialogs: which answers count as accepting.
#include <gtest/gtest.h>

#include <ostream>
#include <thread>

#include "test_app.h"

namespace velkaris::shell {
namespace {

using headless::DialogAnswer;
using testing::TestApp;

struct AnswerCase {
  const char* name;
  std::optional<std::string> ok_label;
  std::optional<std::string> cancel_label;
  DialogAnswer answer;
  bool accepted;
};

// Named by its name: without this GoogleTest prints the case's bytes, the padding and the
// strings' unused inline buffers among them, which nothing ever wrote.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class DialogAnswerTest : public TestApp, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(DialogAnswerTest, OnlyTheAcceptingButtonIsTrue) {
  const AnswerCase& c = GetParam();
  Builder builder;
  builder.service(Service::kDialog);
  App app = start(std::move(builder));
  platform.answer_dialogs({c.answer});

  Result<bool> answer = app.message_dialog(testing::dialog("t", c.ok_label, c.cancel_label));

  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(*answer, c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DialogAnswerTest,
    ::testing::Values(
        AnswerCase{"Accept", "Close", "Minimise", DialogAnswer::kAccept, true},
        AnswerCase{"Decline", "Close", "Minimise", DialogAnswer::kDecline, false},
        AnswerCase{"Dismiss", "Close", "Minimise", DialogAnswer::kDismiss, false},
        AnswerCase{"SystemOk", std::nullopt, std::nullopt, DialogAnswer::kAccept, true},
        AnswerCase{"SystemOkDismissed", std::nullopt, std::nullopt, DialogAnswer::kDismiss, false},
        AnswerCase{"CancelOnlyAccept", std::nullopt, "No", DialogAnswer::kAccept, true},
        AnswerCase{"CancelOnlyDecline", std::nullopt, "No", DialogAnswer::kDecline, false}),
    [](const auto& info) { return std::string(info.param.name); });

class DialogTest : public TestApp {};

TEST_F(DialogTest, WithoutTheDialogServiceThereIsNoDialog) {
  App app = start(Builder());
  Result<bool> answer = app.message_dialog(testing::dialog("t"));
  ASSERT_FALSE(answer.ok());
  EXPECT_NE(answer.error().message.find("dialog service"), std::string::npos);
  EXPECT_TRUE(platform.dialogs().empty());
}

TEST_F(DialogTest, AFailedDialogIsTheError) {
  Builder builder;
  builder.service(Service::kDialog);
  App app = start(std::move(builder));
  platform.fail("dialog.show", "no answer came back");
  Result<bool> answer = app.message_dialog(testing::dialog("t"));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "no answer came back");
}

TEST_F(DialogTest, ATaskWaitsForItsDialogOnItsOwnThread) {
  Builder builder;
  builder.service(Service::kDialog);
  App app = start(std::move(builder));
  bool callback_ran = false;
  platform.on_dialog([&](const MessageDialog&) { callback_ran = true; });
  platform.answer_dialogs({DialogAnswer::kAccept});

  std::thread::id task_thread;
  Result<bool> answer = make_error("not run");
  app.spawn_task([&] {
    task_thread = std::this_thread::get_id();
    answer = app.message_dialog(testing::dialog("help"));
  });
  platform.wait_for_tasks();

  EXPECT_NE(task_thread, std::this_thread::get_id());
  ASSERT_TRUE(answer.ok());
  EXPECT_TRUE(*answer);
  ASSERT_EQ(platform.dialogs().size(), 1u);
  EXPECT_FALSE(platform.dialogs()[0].from_event_loop);
  EXPECT_FALSE(callback_ran);  // the callback stands for the loop's nested dialog only
}

}  // namespace
}  // namespace velkaris::shell
