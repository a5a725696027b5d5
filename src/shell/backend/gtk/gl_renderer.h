// The renderer of the GL that the session's display gives a program, asked the way the web
// engine opens it (EGL on the X11 or Wayland display).
#pragma once

#include <gdk/gdk.h>

#include <string>

namespace velkaris::shell::gtk {

// GL_RENDERER of a context made on `display` ("llvmpipe (LLVM 15.0.6, 256 bits)", "NVIDIA
// GeForce RTX 3060/PCIe/SSE2"), or EGL's vendor where no context can be made without a surface;
// empty where EGL cannot be opened there at all. The EGL display is left initialised: the
// engine opens the same one next, and finds its driver loaded.
std::string session_gl_renderer(GdkDisplay* display);

}  // namespace velkaris::shell::gtk
