// A bare WebKitGTK program for the frame-rate comparison: one maximised window, one web view
// with the engine's default settings, the URL from the command line. With --never it sets the
// hardware acceleration policy to "never" (the client's path on a software GL), so that the
// engine's own figures on both paths sit beside the client's.
//
// Usage: bare_engine [--never] URL

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const bool never = argc == 3 && std::strcmp(argv[1], "--never") == 0;
  if (argc != (never ? 3 : 2)) {
    std::fprintf(stderr, "usage: %s [--never] URL\n", argv[0]);
    return 2;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "frames bare engine");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
  gtk_window_maximize(GTK_WINDOW(window));  // as the client's game window is
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new();
  if (never) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[argc - 1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
