/*
 * Finds out which GL driver serves a GDK display by opening EGL on the same native display. It
 * makes a short-lived context with neither surface nor config, reads the renderer's name from it
 * and destroys it. If that yields nothing, EGL's vendor string stands in.
 */
#include "shell/backend/gtk/gl_renderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <string_view>

namespace velkaris::shell::gtk {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER, without the GL headers

// Compares whole names, since one extension's name can begin another's: in "EGL_KHR_image_base
// EGL_KHR_image" a search for the second skips the first. At the last name `end` is npos, so
// substr takes all that is left.
bool has_extension(EGLDisplay display, std::string_view name) {
  const char* list = eglQueryString(display, EGL_EXTENSIONS);
  if (list == nullptr) return false;
  for (std::string_view rest(list); !rest.empty();) {
    const std::size_t end = rest.find(' ');
    if (rest.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

EGLDisplay egl_display_of(GdkDisplay* display) {
  if (GDK_IS_X11_DISPLAY(display)) {
    return eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(display),
                                 nullptr);
  }
  if (GDK_IS_WAYLAND_DISPLAY(display)) {
    return eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR,
                                 gdk_wayland_display_get_wl_display(display), nullptr);
  }
  return EGL_NO_DISPLAY;
}

// GL_RENDERER from a context current without a surface, or empty.
std::string context_renderer(EGLDisplay display) {
  // The context below has no config and is made current without a surface, and each of these needs
  // its extension. Binding the API makes it an OpenGL ES context, which the requested major
  // version 2 refers to.
  if (!has_extension(display, "EGL_KHR_surfaceless_context") ||
      !(has_extension(display, "EGL_KHR_no_config_context") ||
        has_extension(display, "EGL_MESA_configless_context")) ||
      !eglBindAPI(EGL_OPENGL_ES_API)) {
    return {};
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) return {};
  std::string renderer;
  using GetString = const unsigned char* (*)(unsigned);
  auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
  if (get_string != nullptr && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    // The text belongs to GL, so it is copied while the context still exists.
    if (const unsigned char* text = get_string(kGlRenderer)) {
      renderer = reinterpret_cast<const char*>(text);
    }
    // EGL puts off destroying a context that is still current, so it is released first.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  eglDestroyContext(display, context);
  return renderer;
}

}  // namespace

std::string session_gl_renderer(GdkDisplay* display) {
  if (display == nullptr) return {};
  EGLDisplay egl = egl_display_of(display);
  if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, nullptr, nullptr)) return {};
  std::string renderer = context_renderer(egl);
  if (renderer.empty()) {
    const char* vendor = eglQueryString(egl, EGL_VENDOR);
    renderer = vendor != nullptr ? vendor : "";
  }
  return renderer;
}

}  // namespace velkaris::shell::gtk
