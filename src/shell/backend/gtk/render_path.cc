#include "shell/backend/gtk/render_path.h"

#include <algorithm>
#include <cctype>

namespace velkaris::shell::gtk {
namespace {

bool contains_ignoring_case(std::string_view text, std::string_view word) {
  return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         }) != text.end();
}

// Mesa's CPU rasterisers and Windows' WARP under WSL: a GL with no GPU behind it.
bool is_software_renderer(std::string_view renderer) {
  for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe",
                                "Microsoft Basic Render Driver"}) {
    if (contains_ignoring_case(renderer, name)) return true;
  }
  return false;
}

// Mesa reads its boolean variables as true unless they say otherwise.
bool mesa_true(std::string_view value) {
  return !value.empty() && value != "0" && value != "false" && value != "no" && value != "n" &&
         value != "f";
}

// The variable of the environment that makes Mesa draw in software, as "NAME=value".
std::optional<std::string> software_gl_by_environment(const GraphicsFacts& facts) {
  const auto find = [&](std::string_view name) -> const std::string* {
    const auto found = facts.environment.find(std::string(name));
    return found != facts.environment.end() ? &found->second : nullptr;
  };
  if (const std::string* value = find("LIBGL_ALWAYS_SOFTWARE"); value && mesa_true(*value)) {
    return "LIBGL_ALWAYS_SOFTWARE=" + *value;
  }
  if (const std::string* value = find("GALLIUM_DRIVER");
      value && (*value == "llvmpipe" || *value == "softpipe" || *value == "swr")) {
    return "GALLIUM_DRIVER=" + *value;
  }
  return std::nullopt;
}

std::string engine_variables_set(const GraphicsFacts& facts) {
  std::string set;
  for (std::string_view name : kEngineRenderVariables) {
    const auto found = facts.environment.find(std::string(name));
    if (found == facts.environment.end()) continue;
    if (!set.empty()) set += ", ";
    set += found->first + "=" + found->second;
  }
  return set;
}

bool nvidia_driver_loaded(const GraphicsFacts& facts) {
  return std::find(facts.kernel_drivers.begin(), facts.kernel_drivers.end(), "nvidia") !=
         facts.kernel_drivers.end();
}

}  // namespace

std::string_view render_path_name(RenderPath path) {
  switch (path) {
    case RenderPath::kEngineDefault:
      return "default";
    case RenderPath::kSharedMemory:
      return "shared-memory";
    case RenderPath::kNonComposited:
      return "non-composited";
  }
  return "default";
}

bool renderer_needed(const GraphicsFacts& facts) {
  return engine_variables_set(facts).empty() && !software_gl_by_environment(facts) &&
         !facts.render_nodes.empty();
}

RenderChoice choose_render_path(const GraphicsFacts& facts) {
  if (const std::string set = engine_variables_set(facts); !set.empty()) {
    return {RenderPath::kEngineDefault, set + " set by the player or support", true};
  }
  if (const auto variable = software_gl_by_environment(facts)) {
    return {RenderPath::kNonComposited, *variable + " makes the GL software"};
  }
  if (facts.render_nodes.empty()) {
    return {RenderPath::kNonComposited, "no DRM render node: the engine's GL would be software"};
  }
  if (is_software_renderer(facts.renderer)) {
    return {RenderPath::kNonComposited, "the GL is software: " + facts.renderer};
  }
  // A laptop whose display runs on its integrated GPU draws there even with NVIDIA's driver
  // loaded for the other one: only NVIDIA's own GL (or one that could not be asked) is
  // known to fail.
  if (nvidia_driver_loaded(facts) &&
      (facts.renderer.empty() || contains_ignoring_case(facts.renderer, "NVIDIA"))) {
    return {RenderPath::kSharedMemory,
            "the NVIDIA proprietary driver is loaded, whose buffers the DMA-BUF renderer "
            "cannot allocate" +
                (facts.renderer.empty() ? std::string() : ": " + facts.renderer)};
  }
  if (facts.renderer.empty()) {
    return {RenderPath::kEngineDefault,
            "render node " + facts.render_nodes.front() + ", its GL not told: the engine's own"};
  }
  return {RenderPath::kEngineDefault, "the GL is a GPU's: " + facts.renderer};
}

std::optional<RenderPath> safer_path_while_running(RenderPath current) {
  if (current == RenderPath::kNonComposited) return std::nullopt;
  return RenderPath::kNonComposited;
}

bool is_buffer_failure(std::string_view line) {
  // WebKitGTK's own words, in its web process (allocation) and its UI process (import), from
  // 2.42 ("Failed to create EGL images for DMABufs with file descriptors …") to 2.50 ("… EGL
  // image for DMABufs with size …", "… from DMABuf of size …").
  if (line.find("Failed to create GBM buffer") != std::string_view::npos) return true;
  if (line.find("Failed to import DMABuf") != std::string_view::npos) return true;
  return line.find("Failed to create EGL image") != std::string_view::npos &&
         line.find("DMABuf") != std::string_view::npos;
}

std::string render_path_line(const RenderChoice& choice) {
  const std::string_view name =
      choice.engine_variables_set ? "the engine's own" : render_path_name(choice.path);
  return "render path: " + std::string(name) + " (" + choice.reason + ")";
}

}  // namespace velkaris::shell::gtk
