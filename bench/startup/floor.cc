// The least a WebKitGTK program needs to show a page: one window, one web view, no settings.
// The startup benchmark runs it beside velkaris as the floor that velkaris is measured against.
//
// Usage: floor [--sandbox] URL
// --sandbox turns on WebKit's web-process sandbox first, as every program that shows pages from
// the network should, and as velkaris does: the floor of such a program.
// Prints "loaded <seconds since start>" once the main frame has finished loading, then keeps
// running until it is stopped, so that its memory can be measured with the page on screen.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

gint64 started_us = 0;

void on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer /*data*/) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  // stdout is a pipe to the driver: flush so it reads the line when the page is done.
  std::printf("loaded %.6f\n", static_cast<double>(g_get_monotonic_time() - started_us) / 1e6);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  started_us = g_get_monotonic_time();
  gtk_init(&argc, &argv);
  const bool sandbox = argc == 3 && std::strcmp(argv[1], "--sandbox") == 0;
  if (argc != (sandbox ? 3 : 2)) {
    std::fprintf(stderr, "usage: %s [--sandbox] URL\n", argv[0]);
    return 2;
  }
  const char* url = argv[argc - 1];
  if (sandbox) webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "startup floor");
  // The size velkaris opens its login window at, so both paint the same area.
  gtk_window_set_default_size(GTK_WINDOW(window), 600, 430);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new();
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
