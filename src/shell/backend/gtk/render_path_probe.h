// The facts the render path is chosen from (render_path.h), gathered at start before the first
// web view, cheapest first.
//
// The environment and the kernel's files (the render nodes under /dev/dri, their drivers and the
// loaded modules under /sys) cost a few system calls and settle the choice on a machine without
// a GPU. Only where render nodes exist is the session's GL asked for its renderer, which loads
// the GL driver the engine then uses itself (session_gl_renderer).
#pragma once

#include <functional>
#include <string>

#include "shell/backend/gtk/render_path.h"

namespace velkaris::shell::gtk {

// Where the kernel's files are; a test points them into a folder of its own.
struct GraphicsFiles {
  std::string dev_dri = "/dev/dri";
  std::string sys_class_drm = "/sys/class/drm";
  std::string sys_module = "/sys/module";
};

using EnvironmentLookup = std::function<const char*(const char*)>;

// Every fact but the renderer: the variables of render_path.h that are set, the render nodes
// (sorted), the drivers that serve them and whether NVIDIA's proprietary module is loaded (its
// kernel driver is "nvidia" either way).
GraphicsFacts gather_graphics_facts(const EnvironmentLookup& environment,
                                    const GraphicsFiles& files = {});

}  // namespace velkaris::shell::gtk
