// The check that decides whether WebKit's sandbox is turned on, against stand-in bubblewrap
// programs: a working one, one the kernel refuses, one that is missing.
#include "shell/backend/gtk/sandbox_probe.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace velkaris::shell::gtk {
namespace {

class SandboxProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gchar* dir = g_dir_make_tmp("vlks-sandbox-probe-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    dir_ = dir;
    g_free(dir);
    tools_.bwrap = (dir_ / "bwrap").string();
    tools_.dbus_proxy = (dir_ / "xdg-dbus-proxy").string();
    write_program(tools_.dbus_proxy, "exit 0");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void write_program(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
  }
  std::string recorded_arguments() {
    std::ifstream in(dir_ / "arguments");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
  SandboxTools tools_;
};

TEST_F(SandboxProbeTest, AWorkingBubblewrapIsAskedForWebKitsNamespacesAndRunsTrue) {
  write_program(tools_.bwrap, "printf '%s\\n' \"$@\" > '" + (dir_ / "arguments").string() +
                                  "'\nwhile [ \"$1\" != -- ]; do shift; done\nshift\nexec \"$@\"");
  EXPECT_EQ(sandbox_unavailable_reason(tools_), std::nullopt);
  const std::string arguments = recorded_arguments();
  for (const char* option : {"--unshare-pid\n", "--unshare-ipc\n", "--unshare-net\n",
                             "--unshare-uts\n", "--proc\n/proc\n", "--\n/bin/true\n"}) {
    EXPECT_NE(arguments.find(option), std::string::npos) << option << " in " << arguments;
  }
}

TEST_F(SandboxProbeTest, ARefusedNamespaceIsReportedWithBubblewrapsOwnWords) {
  write_program(tools_.bwrap,
                "echo 'bwrap: No permissions to create new namespace, likely because the kernel "
                "does not allow non-privileged user namespaces.' >&2\n"
                "echo 'second line' >&2\nexit 1");
  EXPECT_EQ(sandbox_unavailable_reason(tools_),
            "bwrap failed: bwrap: No permissions to create new namespace, likely because the "
            "kernel does not allow non-privileged user namespaces.");
}

TEST_F(SandboxProbeTest, ASilentFailureSaysHowBubblewrapEnded) {
  // Nothing on standard error (a command that failed inside the sandbox, a crash): the line
  // still says that it failed, and how.
  write_program(tools_.bwrap, "exit 3");
  EXPECT_EQ(sandbox_unavailable_reason(tools_), "bwrap failed (exit status 3)");
  write_program(tools_.bwrap, "kill -9 $$");
  EXPECT_EQ(sandbox_unavailable_reason(tools_), "bwrap failed (signal 9)");
}

TEST_F(SandboxProbeTest, AMissingProgramIsNamed) {
  write_program(tools_.bwrap, "exit 0");
  SandboxTools no_bwrap = tools_;
  no_bwrap.bwrap = (dir_ / "absent").string();
  EXPECT_EQ(sandbox_unavailable_reason(no_bwrap), no_bwrap.bwrap + " is missing or not executable");
  // The sandbox's session bus goes through the proxy: without it WebKit cannot start a web
  // process either, even with a working bubblewrap.
  std::filesystem::remove(tools_.dbus_proxy);
  EXPECT_EQ(sandbox_unavailable_reason(tools_),
            tools_.dbus_proxy + " is missing or not executable");
  // A file that cannot be run is as good as none.
  std::ofstream(tools_.dbus_proxy) << "not a program";
  chmod(tools_.dbus_proxy.c_str(), 0644);
  EXPECT_TRUE(sandbox_unavailable_reason(tools_).has_value());
}

TEST_F(SandboxProbeTest, ABubblewrapThatNeverEndsIsStoppedAndCountsAsFailed) {
  write_program(tools_.bwrap, "exec sleep 30");
  SandboxCheck check(tools_, std::chrono::milliseconds(300));
  EXPECT_EQ(check.result(), "bwrap did not end within 300 ms");
  EXPECT_EQ(check.result(), "bwrap did not end within 300 ms");  // asked again: the same
}

TEST_F(SandboxProbeTest, BubblewrapsOwnEndCountsWhereSomethingItStartedHoldsItsOutput) {
  write_program(tools_.bwrap, "sleep 30 >&2 &\nexit 0");
  EXPECT_EQ(SandboxCheck(tools_, std::chrono::milliseconds(300)).result(), std::nullopt);
}

TEST_F(SandboxProbeTest, AProgramStartedWhileTheCheckRunsDoesNotHoldItUp) {
  // The engine starts its network process while the check runs, passing on every descriptor
  // that is not closed on exec: the check's output must not be among them.
  write_program(tools_.bwrap, "sleep 0.2\nexit 0");
  SandboxCheck check(tools_, std::chrono::milliseconds(3000));
  gchar* argv[] = {const_cast<gchar*>("/bin/sleep"), const_cast<gchar*>("10"), nullptr};
  GPid other = 0;
  ASSERT_TRUE(g_spawn_async(
      nullptr, argv, nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_LEAVE_DESCRIPTORS_OPEN | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
      nullptr, &other, nullptr));
  EXPECT_EQ(check.result(), std::nullopt);
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
}

TEST_F(SandboxProbeTest, ACheckNeverAskedEndsItsBubblewrap) {
  const std::filesystem::path pid_file = dir_ / "pid";
  write_program(tools_.bwrap, "echo $$ > '" + pid_file.string() + ".part' && mv '" +
                                  pid_file.string() + ".part' '" + pid_file.string() +
                                  "'\nexec sleep 30");
  int pid = 0;
  {
    SandboxCheck check(tools_);
    for (int i = 0; i < 500 && !std::filesystem::exists(pid_file); ++i) g_usleep(10'000);
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0);
  }
  // Stopped and reaped at once: not even a zombie is left.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace velkaris::shell::gtk
