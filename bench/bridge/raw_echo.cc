// The raw engine yardstick of the bridge benchmark: the least a WebKitGTK program needs to
// answer a page's messages. It registers two script message handlers with replies, as any
// program embedding WebKitGTK would: `echoString` answers with the string it was sent (read
// into the program and made into a new string, as a host that handles text does), and
// `echoObject` answers with the value it was sent, which WebKit serialises both ways. No
// extension, no injected script, none of the client's code: what the client's bridge costs on
// top of WebKit's own message passing is the gap to this program.
//
// Usage: raw_echo URL
// Runs until it is stopped.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

gboolean on_echo_string(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer) {
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "echoString takes a string");
    return TRUE;
  }
  gchar* text = jsc_value_to_string(value);
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), text);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  g_free(text);
  return TRUE;
}

gboolean on_echo_object(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer) {
  webkit_script_message_reply_return_value(reply, value);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s URL\n", argv[0]);
    return 2;
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "echoString",
                                                                         nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "echoObject",
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::echoString",
                   G_CALLBACK(on_echo_string), nullptr);
  g_signal_connect(content, "script-message-with-reply-received::echoObject",
                   G_CALLBACK(on_echo_object), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bridge yardstick");
  // The size of the client's login window, where the benchmark page runs in the client.
  gtk_window_set_default_size(GTK_WINDOW(window), 600, 430);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(window), view);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
