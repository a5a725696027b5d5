// The render path's rules by table, the facts gathered from a stand-in /dev and /sys, and the
// watch over standard error that moves a run to the safer path.
#include "shell/backend/gtk/render_path.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "shell/backend/gtk/buffer_failure_watch.h"
#include "shell/backend/gtk/render_path_probe.h"

namespace velkaris::shell::gtk {
namespace {

// Tests how the client picks a way of drawing for the web engine. gather_graphics_facts reads
// device files and environment variables into GraphicsFacts, renderer_needed says whether the GL
// renderer's name is worth asking for, and choose_render_path turns the facts into a path that
// render_path_line explains in the log. The first tests feed facts by hand, and GraphicsFilesTest
// gathers them from a temporary directory tree. BufferFailureWatchTest covers the last step at run
// time: a watch on standard error that reports the engine's buffer failures while passing all
// output on.
const std::vector<std::string> kIntelNode = {"renderD128"};

// One machine and the path expected for it. The facts are given in the order renderer name, render
// nodes, kernel drivers, environment. A null line leaves the log text unchecked.
struct ChoiceCase {
  const char* name;
  GraphicsFacts facts;
  RenderPath path;
  const char* line;
};

TEST(RenderPathTest, EachMachineGetsItsPathAndTheLineSaysWhy) {
  // The cases pin down which fact wins. A variable that forces software GL beats a GPU's name, and
  // a missing render node means software too. The renderer's name beats the list of drivers: with
  // NVIDIA's driver loaded but Intel drawing, the engine's default stays, while an unknown
  // renderer next to that driver is taken for NVIDIA's. The AMD name contains "LLVM" although a
  // GPU draws, so that word alone must not count as software.
  const ChoiceCase cases[] = {
      {"no render node at all",
       {},
       RenderPath::kNonComposited,
       "render path: non-composited (no DRM render node: the engine's GL would be software)"},
      {"llvmpipe on a machine with a render node",
       {"llvmpipe (LLVM 15.0.6, 256 bits)", kIntelNode, {"virtio_gpu"}, {}},
       RenderPath::kNonComposited,
       "render path: non-composited (the GL is software: llvmpipe (LLVM 15.0.6, 256 bits))"},
      {"softpipe", {"softpipe", kIntelNode, {}, {}}, RenderPath::kNonComposited, nullptr},
      {"Mesa's swrast driver, asked without a context",
       {"Mesa swrast", kIntelNode, {}, {}},
       RenderPath::kNonComposited,
       nullptr},
      {"WARP under WSL",
       {"D3D12 (Microsoft Basic Render Driver)", kIntelNode, {}, {}},
       RenderPath::kNonComposited,
       nullptr},
      {"Mesa on an Intel GPU",
       {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", kIntelNode, {"i915"}, {}},
       RenderPath::kEngineDefault,
       "render path: default (the GL is a GPU's: Mesa Intel(R) UHD Graphics 620 (KBL GT2))"},
      {"Mesa on an AMD GPU",
       {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", kIntelNode, {"amdgpu"}, {}},
       RenderPath::kEngineDefault,
       nullptr},
      {"nouveau, Mesa's driver for NVIDIA GPUs",
       {"NV136", kIntelNode, {"nouveau"}, {}},
       RenderPath::kEngineDefault,
       nullptr},
      {"NVIDIA's proprietary driver",
       {"NVIDIA GeForce RTX 3060/PCIe/SSE2", kIntelNode, {"nvidia"}, {}},
       RenderPath::kSharedMemory,
       "render path: shared-memory (the NVIDIA proprietary driver is loaded, whose buffers the "
       "DMA-BUF renderer cannot allocate: NVIDIA GeForce RTX 3060/PCIe/SSE2)"},
      {"NVIDIA's driver, its GL not told",
       {"", kIntelNode, {"nvidia"}, {}},
       RenderPath::kSharedMemory,
       nullptr},
      {"a laptop drawing on its Intel GPU with NVIDIA's driver loaded for the other",
       {"Mesa Intel(R) Xe Graphics (TGL GT2)",
        {"renderD128", "renderD129"},
        {"i915", "nvidia"},
        {}},
       RenderPath::kEngineDefault,
       nullptr},
      {"a render node whose GL could not be asked",
       {"", kIntelNode, {"i915"}, {}},
       RenderPath::kEngineDefault,
       "render path: default (render node renderD128, its GL not told: the engine's own)"},
      {"LIBGL_ALWAYS_SOFTWARE on a GPU",
       {"Mesa Intel(R) UHD Graphics 620", kIntelNode, {"i915"}, {{"LIBGL_ALWAYS_SOFTWARE", "1"}}},
       RenderPath::kNonComposited,
       "render path: non-composited (LIBGL_ALWAYS_SOFTWARE=1 makes the GL software)"},
      {"LIBGL_ALWAYS_SOFTWARE=0 changes nothing",
       {"Mesa Intel(R) UHD Graphics 620", kIntelNode, {"i915"}, {{"LIBGL_ALWAYS_SOFTWARE", "0"}}},
       RenderPath::kEngineDefault,
       nullptr},
      {"GALLIUM_DRIVER=llvmpipe",
       {"", kIntelNode, {"i915"}, {{"GALLIUM_DRIVER", "llvmpipe"}}},
       RenderPath::kNonComposited,
       nullptr},
      {"GALLIUM_DRIVER naming a GPU driver",
       {"Mesa Intel(R) UHD Graphics 620", kIntelNode, {"i915"}, {{"GALLIUM_DRIVER", "iris"}}},
       RenderPath::kEngineDefault,
       nullptr},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RenderChoice choice = choose_render_path(c.facts);
    EXPECT_EQ(choice.path, c.path);
    // The variables in this table steer the GL library and not the engine, so the flag stays false
    // even where they decide the path.
    EXPECT_FALSE(choice.engine_variables_set);
    if (c.line != nullptr) {
      EXPECT_EQ(render_path_line(choice), c.line);
    }
  }
}

TEST(RenderPathTest, TheEnginesOwnVariablesAlwaysWin) {
  // Each on a machine whose facts alone would choose another path; "0" is a choice too.
  const std::map<std::string, std::string> overrides[] = {
      {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}},  {{"WEBKIT_FORCE_COMPOSITING_MODE", "1"}},
      {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}},   {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}},
      {{"WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1"}}, {{"WEBKIT_DMABUF_RENDERER_DISABLE_GBM", "1"}},
  };
  const GraphicsFacts machines[] = {
      {},                                                                 // software: never
      {"NVIDIA GeForce GTX 1080/PCIe/SSE2", kIntelNode, {"nvidia"}, {}},  // shared memory
  };
  for (const auto& variables : overrides) {
    // Taken by value, since the environment is filled in anew for each combination.
    for (GraphicsFacts facts : machines) {
      const std::string set = variables.begin()->first + "=" + variables.begin()->second;
      SCOPED_TRACE(set);
      facts.environment = variables;
      // Would force the non-composited path on its own, which makes sure that the engine's
      // variable is looked at first.
      facts.environment["LIBGL_ALWAYS_SOFTWARE"] = "1";
      // The choice is already settled, so the renderer need not be asked.
      EXPECT_FALSE(renderer_needed(facts));
      const RenderChoice choice = choose_render_path(facts);
      EXPECT_TRUE(choice.engine_variables_set);
      EXPECT_EQ(choice.path, RenderPath::kEngineDefault);  // the client sets nothing
      EXPECT_EQ(render_path_line(choice),
                "render path: the engine's own (" + set + " set by the player or support)");
    }
  }
  // Two variables are named in one line, in the sorted order of the map that holds them.
  GraphicsFacts both;
  both.environment = {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
                      {"WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1"}};
  EXPECT_EQ(render_path_line(choose_render_path(both)),
            "render path: the engine's own (WEBKIT_DISABLE_COMPOSITING_MODE=1, "
            "WEBKIT_DMABUF_RENDERER_FORCE_SHM=1 set by the player or support)");
}

// The name is asked for when there is a render node and no variable that settles the matter.
// NVIDIA's driver does not settle it, because another GPU may be the one drawing. The value "true"
// switches software GL on just as "1" does.
TEST(RenderPathTest, TheRendererIsAskedOnlyWhereTheCheapFactsLeaveTheChoiceOpen) {
  EXPECT_FALSE(renderer_needed({}));  // no render node
  EXPECT_TRUE(renderer_needed({"", kIntelNode, {"i915"}, {}}));
  EXPECT_TRUE(renderer_needed({"", kIntelNode, {"nvidia"}, {}}));
  EXPECT_FALSE(renderer_needed({"", kIntelNode, {"i915"}, {{"LIBGL_ALWAYS_SOFTWARE", "true"}}}));
}

TEST(RenderPathTest, ARunningEngineFallsBackToTheNonCompositedPathOnce) {
  EXPECT_EQ(safer_path_while_running(RenderPath::kEngineDefault), RenderPath::kNonComposited);
  EXPECT_EQ(safer_path_while_running(RenderPath::kSharedMemory), RenderPath::kNonComposited);
  // Nothing is left to fall back to, so a run changes its path at most once.
  EXPECT_EQ(safer_path_while_running(RenderPath::kNonComposited), std::nullopt);
}

TEST(RenderPathTest, TheEnginesBufferFailuresAreTold) {
  // The sizes, descriptors and reasons vary, so a match has to rest on the fixed words of the
  // message.
  for (const char* line : {
           "Failed to create GBM buffer of size 800x600: Invalid argument",
           "Failed to create GBM buffer of size 1500x950: no GBM device found",
           "Failed to create GBM buffer of size 350x40: no valid format found",
           "Failed to create EGL images for DMABufs with file descriptors -1, -1 and -1",
           "Failed to create EGL image for DMABufs with size 1280x720",
           "Failed to create EGL image from DMABuf of size 1280x720",
           "Failed to import DMABuf with file descriptor 42",
       }) {
    EXPECT_TRUE(is_buffer_failure(line)) << line;
  }
  // Near misses: a line that begins like a failure but concerns a context, a failure of another
  // kind of buffer, and the log line about the render path itself. Taking one of these for a
  // failure would move a working run to the slower path.
  for (const char* line : {
           "",
           "KMS: DRM_IOCTL_MODE_CREATE_DUMB failed: Permission denied",
           "Failed to create EGL context",
           "velkaris: render path: default (…)",
           "libEGL warning: DRI2: failed to authenticate",
       }) {
    EXPECT_FALSE(is_buffer_failure(line)) << line;
  }
}

// Builds a small copy of the kernel's device tree under a temporary directory and points the
// gathering at it, so the results do not depend on the machine that runs the tests.
class GraphicsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gchar* dir = g_dir_make_tmp("vlks-render-path-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    root_ = dir;
    g_free(dir);
    // In the order of the fields: the device nodes, the DRM class and the loaded modules. The
    // first two directories are not created here, which is the state of a machine without a GPU.
    files_ = {(root_ / "dev/dri").string(), (root_ / "sys/class/drm").string(),
              (root_ / "sys/module").string()};
    // A loaded i915 module alone adds no driver to the facts, as the test without a DRI device
    // shows; the driver is found through a render node.
    std::filesystem::create_directories(root_ / "sys/module/i915");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // A render node, its device and the driver bound to it, as the kernel shows them.
  void add_node(const std::string& node, const std::string& driver) {
    std::filesystem::create_directories(files_.dev_dri);
    // An empty file is enough, because nodes are found by name.
    std::ofstream(files_.dev_dri + "/" + node);
    const auto device = root_ / "sys/devices/pci0000:00" / node;
    std::filesystem::create_directories(device);
    std::filesystem::create_directories(root_ / "sys/bus/pci/drivers" / driver);
    // The driver's name is the last part of this link's target. For renderD128 the way leads from
    // its class directory over device and driver to sys/bus/pci/drivers/i915, which gives "i915".
    std::filesystem::create_symlink(root_ / "sys/bus/pci/drivers" / driver, device / "driver");
    std::filesystem::create_directories(files_.sys_class_drm + "/" + node);
    std::filesystem::create_directory_symlink(device,
                                              files_.sys_class_drm + "/" + node + "/device");
  }

  std::filesystem::path root_;
  GraphicsFiles files_;
};

// Stands in for getenv with nothing set, so that variables of the machine running the tests cannot
// change a result.
const char* no_environment(const char*) { return nullptr; }

TEST_F(GraphicsFilesTest, NoDriDeviceMeansNoRenderNode) {
  const GraphicsFacts facts = gather_graphics_facts(&no_environment, files_);
  EXPECT_TRUE(facts.render_nodes.empty());
  EXPECT_TRUE(facts.kernel_drivers.empty());
  EXPECT_EQ(choose_render_path(facts).path, RenderPath::kNonComposited);
  // A primary node alone (card0: a display without a render node) is no GPU for the engine.
  std::filesystem::create_directories(files_.dev_dri);
  std::ofstream(files_.dev_dri + "/card0");
  EXPECT_TRUE(gather_graphics_facts(&no_environment, files_).render_nodes.empty());
}

TEST_F(GraphicsFilesTest, RenderNodesTheirDriversAndNvidiasModuleAreFound) {
  // Added in reverse order, so that the sorted lists expected below do not simply repeat the order
  // of creation.
  add_node("renderD129", "nvidia");
  add_node("renderD128", "i915");
  std::ofstream(files_.dev_dri + "/card0");
  GraphicsFacts facts = gather_graphics_facts(&no_environment, files_);
  EXPECT_EQ(facts.render_nodes, (std::vector<std::string>{"renderD128", "renderD129"}));
  EXPECT_EQ(facts.kernel_drivers, (std::vector<std::string>{"i915", "nvidia"}));
  // NVIDIA's module loaded without a render node of its own (modeset off) still counts.
  std::filesystem::remove_all(root_ / "dev");
  // The class and device trees have to go before add_node runs again for the same node: creating a
  // symbolic link throws where one already exists.
  std::filesystem::remove_all(root_ / "sys/class");
  std::filesystem::remove_all(root_ / "sys/devices");
  add_node("renderD128", "i915");
  // No node leads to this driver any more, so its module directory is all there is to find it by.
  std::filesystem::create_directories(files_.sys_module + "/nvidia");
  facts = gather_graphics_facts(&no_environment, files_);
  EXPECT_EQ(facts.kernel_drivers, (std::vector<std::string>{"i915", "nvidia"}));
}

TEST_F(GraphicsFilesTest, OnlyTheVariablesThatCountAreRead) {
  const std::map<std::string, std::string> set = {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
                                                  {"GALLIUM_DRIVER", "llvmpipe"},
                                                  {"HOME", "/home/player"}};
  // The lookup is handed over as a plain function, and a lambda that captures cannot become one.
  // The map therefore reaches it through a static pointer, which is valid just while this test
  // runs.
  static const std::map<std::string, std::string>* current = nullptr;
  current = &set;
  const GraphicsFacts facts = gather_graphics_facts(
      [](const char* name) -> const char* {
        const auto found = current->find(name);
        return found != current->end() ? found->second.c_str() : nullptr;
      },
      files_);
  // HOME is set as well but is left out, since it has no bearing on the render path.
  EXPECT_EQ(facts.environment,
            (std::map<std::string, std::string>{{"GALLIUM_DRIVER", "llvmpipe"},
                                                {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}}));
}

// The watch over a descriptor standing in for standard error, whose real target is a file.
class BufferFailureWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gchar* name = nullptr;
    const int file = g_file_open_tmp("vlks-stderr-XXXXXX", &name, nullptr);
    ASSERT_GE(file, 0);
    path_ = name;
    g_free(name);
    // Duplicates to the lowest free number from 20 up, clear of the standard descriptors.
    // Close-on-exec keeps this copy out of the shell that run_child starts, which then holds just
    // the one made by dup2. A stray copy in a child would count as one more writer.
    watched_ = fcntl(file, F_DUPFD_CLOEXEC, 20);
    close(file);
  }
  void TearDown() override {
    if (watched_ >= 0) close(watched_);
    std::filesystem::remove(path_);
  }

  // Runs `command` in a shell whose standard error is the watched descriptor, as the engine's
  // web processes inherit the client's.
  void run_child(const std::string& command) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // dup2 does not pass on the close-on-exec flag, so descriptor 2 stays open across the exec.
      dup2(watched_, 2);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      // Reached just when the exec failed. _exit leaves without running the test program's exit
      // handlers a second time in the child, and the 127 fails the parent's check.
      _exit(127);
    }
    int status = 0;
    // Once this returns the child has written everything, though the watch may not have passed it
    // on yet. The tests therefore wait for the reports and the file separately.
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
  }

  // Runs the default main context until `count` reports came or five seconds passed.
  void wait_for_reports(std::size_t count) {
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (reports_.size() < count && g_get_monotonic_time() < deadline) {
      // Reports come in through the main context, so sleeping alone would never see one. The call
      // does not block, which lets the deadline be checked on every round.
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
  }

  std::string file_text() {
    std::ifstream in(path_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string path_;
  // Set back to -1 by tests that close the descriptor themselves, so that TearDown does not close
  // the same number twice.
  int watched_ = -1;
  std::vector<std::string> reports_;
};

TEST_F(BufferFailureWatchTest, AChildsFailureLineIsReportedAndEveryByteGoesOn) {
  auto watch = BufferFailureWatch::start(
      [this](const std::string& line) { reports_.push_back(line); }, watched_);
  ASSERT_NE(watch, nullptr);
  // Split across writes, between other lines, and a line far longer than what is matched.
  const std::string long_line(5000, 'x');
  // The first failure is cut in the middle of a word: "Failed to create GBM buf" ends one write
  // and "fer of size" begins the next. The pieces must be joined into a line before matching, and
  // the report must hold the whole line. The text after the last newline never becomes a complete
  // line but still has to reach the file.
  run_child(
      "printf 'starting\\nFailed to create GBM buf' >&2; "
      "printf 'fer of size 800x600: Invalid argument\\n" +
      long_line +
      "\\n' >&2; "
      "printf 'Failed to create EGL image for DMABufs with size 800x600\\nlast' >&2");
  // Two, because the first line, the long one and the unfinished last one are not failures.
  wait_for_reports(2);
  EXPECT_EQ(reports_, (std::vector<std::string>{
                          "Failed to create GBM buffer of size 800x600: Invalid argument",
                          "Failed to create EGL image for DMABufs with size 800x600"}));
  // The reader ends once the last writer is gone, having copied everything.
  close(watched_);
  watched_ = -1;
  const std::string expected =
      "starting\nFailed to create GBM buffer of size 800x600: Invalid argument\n" + long_line +
      "\nFailed to create EGL image for DMABufs with size 800x600\nlast";
  // The copying goes on without the main context, so the file is simply polled here. Comparing the
  // whole text shows that nothing was lost, repeated or reordered.
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (file_text() != expected && g_get_monotonic_time() < deadline) g_usleep(10000);
  EXPECT_EQ(file_text(), expected);
}

TEST_F(BufferFailureWatchTest, NothingIsReportedOnceTheWatchIsGone) {
  auto watch = BufferFailureWatch::start(
      [this](const std::string& line) { reports_.push_back(line); }, watched_);
  ASSERT_NE(watch, nullptr);
  // Ends the reporting but not the forwarding: the descriptor is still in use, and what a child
  // writes to it afterwards must reach the file.
  watch.reset();
  run_child("echo 'Failed to import DMABuf with file descriptor 7' >&2");
  // Gives a report that was wrongly queued the chance to be delivered; without these rounds the
  // check below could pass for lack of a running loop.
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_TRUE(reports_.empty());
  close(watched_);
  watched_ = -1;
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (file_text().empty() && g_get_monotonic_time() < deadline) g_usleep(10000);
  EXPECT_EQ(file_text(), "Failed to import DMABuf with file descriptor 7\n");
}

TEST_F(BufferFailureWatchTest, AClosedDescriptorIsLeftAlone) {
  close(watched_);
  // The number is still passed although nothing is open behind it. The watch declines with null
  // and does not take the number over.
  EXPECT_EQ(BufferFailureWatch::start([](const std::string&) {}, watched_), nullptr);
  // The number may belong to another file by the time TearDown runs, so it must not be closed
  // again.
  watched_ = -1;
}

}  // namespace
}  // namespace velkaris::shell::gtk
