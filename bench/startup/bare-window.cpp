// The baseline for the start-up benchmark: a bare WebKitGTK window that loads a page of the same
// shape (a root element filled by a module script) from a custom scheme, and nothing else.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view page =
    "<!doctype html><html><head><meta charset=\"utf-8\"><script type=\"module\" src=\"/main.js\"></script>"
    "</head><body><div id=\"root\"></div></body></html>";
constexpr std::string_view script = "document.getElementById('root').append(document.createElement('main'));";

// Answers a request from the two constants: "/main.js" gets the script, any other path the page.
// The stream borrows the bytes and has no free function, which works because string literals live
// as long as the program.
void serve(WebKitURISchemeRequest* request, gpointer) {
  bool is_script = std::string_view(webkit_uri_scheme_request_get_path(request)) == "/main.js";
  std::string_view body = is_script ? script : page;
  GInputStream* stream = g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()),
                                   is_script ? "text/javascript" : "text/html");
  // The request keeps its own reference to the stream, so the one from its creation is given up
  // here.
  g_object_unref(stream);
}

// Hands the automation session the view that is already in the window, received as signal data,
// instead of creating one.
WebKitWebView* view_for_automation(WebKitAutomationSession*, gpointer view) { return WEBKIT_WEB_VIEW(view); }

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(view_for_automation), view);
}

}  // namespace

int main(int argc, char** argv) {
  bool automation = argc > 1 && std::strcmp(argv[1], "--automation") == 0;
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "bare");
  // The context and the automation flag can be set only at construction, hence g_object_new. In
  // the variable arguments the bool widens to int, which is what a gboolean property reads.
  WebKitWebView* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation", automation, nullptr));
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), view);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // The scheme must be registered on the view's context by now. Path "/" gets the page, and its
  // "/main.js" comes back to serve as a second request.
  webkit_web_view_load_uri(view, "bare://page/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
