// Which way the web engine draws the pages, chosen once at start from what it would draw with.
//
// WebKitGTK's default (hardware acceleration "always", buffers handed to the UI process as
// DMA-BUFs) is right for a working GPU and wrong in two common cases. Where the GL is software
// (Mesa's llvmpipe in a virtual machine, a remote desktop, a missing or blocked GPU driver) the
// accelerated path emulates a GPU on the CPU, with a thread per core: the non-composited path
// (hardware acceleration "never") draws the same scenes at the same or a higher frame rate for
// a quarter of the CPU. Where the DMA-BUF renderer is known to fail (the NVIDIA proprietary
// driver cannot allocate GBM buffers for it) the window stays blank, and buffers in shared
// memory draw it. The engine's own environment variables, when the player or support set any,
// decide instead.
//
// Everything here is a pure function of the facts the probe gathers (render_path_probe.h), so
// that each rule is tested by table.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkaris::shell::gtk {

enum class RenderPath {
  kEngineDefault,  // nothing set: the engine's own choice
  kSharedMemory,   // accelerated, buffers through shared memory, not DMA-BUF
  kNonComposited,  // hardware acceleration policy "never"
};

// The word standard error uses for a path ("default", "shared-memory", "non-composited").
std::string_view render_path_name(RenderPath path);

struct GraphicsFacts {
  // What the session's GL draws with ("llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa Intel(R) UHD
  // Graphics 620"); empty when it was not asked or could not be told.
  std::string renderer;
  // The DRM render nodes ("renderD128"), and the kernel drivers that serve them or are loaded
  // ("i915", "amdgpu", "nvidia").
  std::vector<std::string> render_nodes;
  std::vector<std::string> kernel_drivers;
  // The environment variables of kEnvironmentInputs that are set, with their values.
  std::map<std::string, std::string> environment;
};

// The engine's own variables for its rendering path; when any is set, even to 0, the player or
// support has chosen, and the client sets nothing.
inline constexpr std::string_view kEngineRenderVariables[] = {
    "WEBKIT_DISABLE_COMPOSITING_MODE",    "WEBKIT_FORCE_COMPOSITING_MODE",
    "WEBKIT_DISABLE_DMABUF_RENDERER",     "WEBKIT_DMABUF_RENDERER_FORCE_SHM",
    "WEBKIT_DMABUF_RENDERER_DISABLE_GBM",
};
// Mesa's variables that make its GL software whatever the hardware.
inline constexpr std::string_view kSoftwareGlVariables[] = {"LIBGL_ALWAYS_SOFTWARE",
                                                            "GALLIUM_DRIVER"};

struct RenderChoice {
  RenderPath path = RenderPath::kEngineDefault;
  // Why, as a phrase for the line on standard error.
  std::string reason;
  // The engine's own variables decided: the client neither sets a path nor falls back.
  bool engine_variables_set = false;
};

RenderChoice choose_render_path(const GraphicsFacts& facts);

// Whether the facts gathered so far settle the choice without asking the GL for its renderer
// (an override, a software GL by the environment, no render node): the probe then skips the
// costliest question.
bool renderer_needed(const GraphicsFacts& facts);

// The path to take, while the engine runs, after it has reported that it cannot create its
// rendering buffers on `current`; nothing when none is safer. The engine reads its buffer
// variables once, before its first view, so the path a running engine can still be moved to is
// the non-composited one, which it takes for each view at once.
std::optional<RenderPath> safer_path_while_running(RenderPath current);

// Whether a line the engine wrote on standard error says that it could not create or import
// the buffers it renders into (GBM allocation, EGL images of DMA-BUFs): the blank window's
// cause.
bool is_buffer_failure(std::string_view line);

// The line for standard error, without the program's name: "render path: <name> (<reason>)",
// where the engine's own variables decide "render path: the engine's own (<variables> set …)".
std::string render_path_line(const RenderChoice& choice);

}  // namespace velkaris::shell::gtk
