#include "shell/window.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <memory>
#include <optional>

#include "base/gobject.h"
#include "base/settings.h"
#include "runner/resource_dir.h"
#include "shell/assets.h"
#include "shell/icon.h"
#include "shell/policy.h"

namespace marn {

namespace {

// Opens an address with the desktop's default handler; never through a shell.
Result<void> open_with_desktop(const std::string& url) {
  g_autoptr(GError) error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
  return fail(std::string("cannot open ") + url + ": " + (error ? error->message : "unknown error"));
}

GdkPixbuf* icon_pixbuf(const std::vector<std::uint8_t>& rgba) {
  g_autoptr(GBytes) bytes = g_bytes_new(rgba.data(), rgba.size());
  return gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, window_icon_size, window_icon_size,
                                   window_icon_size * 4);
}

}  // namespace

MainWindow::MainWindow(ShellConfig config, std::vector<Command> commands, bool automation)
    : config_(std::move(config)) {
  bridge_ = std::make_unique<Bridge>(std::move(commands), events_, runtime_, *this, open_with_desktop);

  // The page's storage holds the session. WebKit is given the folders start-up made private, so that
  // it writes into no other; without them it keeps everything in memory.
  const std::optional<DataFolders>& folders = config_.data_folders;
  g_autoptr(WebKitWebsiteDataManager) data =
      folders ? webkit_website_data_manager_new("base-data-directory", folders->data.c_str(), "base-cache-directory",
                                                folders->cache.c_str(), nullptr)
              : webkit_website_data_manager_new_ephemeral();
  g_autoptr(WebKitWebContext) context = webkit_web_context_new_with_website_data_manager(data);
  webkit_web_context_register_uri_scheme(context, std::string(page_scheme).c_str(), serve_asset, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(page_scheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(page_scheme).c_str());
  g_signal_connect(context, "initialize-notification-permissions", G_CALLBACK(on_initialize_notifications), this);
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  // The shell's scripts go only into the program's own pages, never into a page the webview was taken to.
  const std::string own_pages = injection_pattern(config_.allowed_origin);
  const char* const allow_list[] = {own_pages.c_str(), nullptr};
  for (const std::string& source : config_.injected_scripts) {
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
  }
  g_signal_connect(content, "script-message-with-reply-received::marn", G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "marn", nullptr);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                       "is-controlled-by-automation", automation, nullptr));
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  // Dictation records the microphone; whether a page may is decided per request. A driven window
  // (test builds only) captures from WebKit's stand-in devices instead of the machine's.
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  if (automation) webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
  g_signal_connect(view_, "show-notification", G_CALLBACK(on_show_notification), this);
  g_signal_connect(view_, "notify::title", G_CALLBACK(on_title_changed), this);

  GdkRGBA background;
  gdk_rgba_parse(&background, config_.background.c_str());
  webkit_web_view_set_background_color(view_, &background);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), config_.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), config_.width, config_.height);
  GdkGeometry limits{};
  limits.min_width = config_.min_width;
  limits.min_height = config_.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  g_autoptr(GdkPixbuf) icon = icon_pixbuf(config_.icon_rgba);
  gtk_window_set_icon(GTK_WINDOW(window_), icon);

  g_autoptr(GtkCssProvider) css = gtk_css_provider_new();
  std::string rule = "window { background-color: " + config_.background + "; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // The page (or a driver) closing the view closes the window, as the person closing it does.
  g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroyed), this);
}

MainWindow::~MainWindow() {
  runtime_.shut_down();
  if (window_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(window_, this);  // the loop has ended already
  gtk_widget_destroy(window_);
}

void MainWindow::on_destroyed(GtkWidget*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  window->window_ = nullptr;
  window->view_ = nullptr;
  gtk_main_quit();
}

void MainWindow::show() {
  webkit_web_view_load_uri(view_, config_.start_url.c_str());
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

void MainWindow::emit(const std::string& event, const json& payload) {
  on_gui_thread([this, event, payload_json = to_text(payload)] {
    auto script = events_.delivery_script(event, payload_json);
    if (!script) return;
    // Events that arrive together reach the page in one script, in the order they were emitted;
    // a bounded batch, so a flood of events cannot pile up in memory.
    constexpr std::size_t batch_limit = std::size_t{64} << 10;
    if (queued_scripts_.empty()) g_idle_add_full(G_PRIORITY_DEFAULT, deliver_queued, this, nullptr);
    queued_scripts_ += *script + ";\n";
    if (queued_scripts_.size() >= batch_limit) deliver_queued(this);
  });
}

gboolean MainWindow::deliver_queued(gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (window->queued_scripts_.empty() || window->view_ == nullptr) return G_SOURCE_REMOVE;
  webkit_web_view_evaluate_javascript(window->view_, window->queued_scripts_.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  window->queued_scripts_.clear();
  return G_SOURCE_REMOVE;
}

void MainWindow::raise_main_window() {
  on_gui_thread([this] {
    if (window_ == nullptr) return;
    gtk_window_deiconify(GTK_WINDOW(window_));
    gtk_window_present(GTK_WINDOW(window_));
  });
}

std::filesystem::path MainWindow::resource_dir() const { return runner::program_resource_dir(); }

void MainWindow::serve_asset(WebKitURISchemeRequest* request, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  auto asset = resolve_asset(window->config_.assets, webkit_uri_scheme_request_get_path(request));
  if (!asset) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, asset.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  // The bytes keep the decompressed body alive for as long as WebKit reads them.
  auto body = std::make_unique<std::string>(std::move(asset->body));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body.get());
  static_cast<void>(body.release());  // the bytes own it now
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  const std::string content_type(asset->content_type);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // The type is repeated as a header so that the page's fetch sees it too. The response takes the headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  if (asset->is_html()) soup_message_headers_append(headers, "Content-Security-Policy", window->config_.csp.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

// Only the front end's own page may call commands; a page the webview navigated to may not.
bool MainWindow::sender_allowed() const { return own_page(page_url(), config_.allowed_origin); }

gboolean MainWindow::on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                       gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  // The answer may come later, from a task: it holds the page's context and the reply until then.
  auto js = add_ref(jsc_value_get_context(message));
  std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply),
                                                 webkit_script_message_reply_unref);
  auto answer = [js, held](const Outcome& outcome) {
    g_autoptr(JSCValue) text = jsc_value_new_string(js.get(), Bridge::envelope(outcome).c_str());
    webkit_script_message_reply_return_value(held.get(), text);
  };
  if (!window->sender_allowed() || !jsc_value_is_string(message)) {
    answer(fail("command not allowed from this page"));
    return TRUE;
  }
  g_autofree char* request = jsc_value_to_string(message);
  window->bridge_->call(request, answer);
  return TRUE;
}

std::string MainWindow::page_url() const {
  const char* uri = view_ == nullptr ? nullptr : webkit_web_view_get_uri(view_);
  return uri == nullptr ? "" : uri;
}

gboolean MainWindow::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  const std::string& allowed = window->config_.allowed_origin;
  const std::string page = window->page_url();
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    if (own_page(page, allowed))
      webkit_permission_request_allow(request);
    else
      webkit_permission_request_deny(request);
    return TRUE;
  }
  // The list of devices goes with the microphone: to the own page only.
  MediaRequest wanted{.microphone = true};
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    wanted = {.microphone = webkit_user_media_permission_is_for_audio_device(media) != FALSE,
              .camera = webkit_user_media_permission_is_for_video_device(media) != FALSE,
              .screen = webkit_user_media_permission_is_for_display_device(media) != FALSE};
  } else if (!WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    return FALSE;  // anything else gets WebKit's default answer, which is no
  }
  if (media_capture_allowed(page, allowed, wanted))
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

// The own page may notify without asking again after every start; no other origin is granted.
void MainWindow::on_initialize_notifications(WebKitWebContext* context, gpointer self) {
  const std::string& allowed = static_cast<MainWindow*>(self)->config_.allowed_origin;
  if (allowed.empty()) return;
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(allowed.c_str());
  GList* granted = g_list_append(nullptr, origin);
  webkit_web_context_initialize_notification_permissions(context, granted, nullptr);
  g_list_free_full(granted, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

// WebKit shows the notification; a click on it also brings the window forward, where the page
// opens what it is about.
gboolean MainWindow::on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer self) {
  g_signal_connect_swapped(notification, "clicked", G_CALLBACK(present_window), self);
  return FALSE;
}

void MainWindow::present_window(gpointer self) { static_cast<MainWindow*>(self)->raise_main_window(); }

// The window carries the own page's title (with the count of what waits for the person); a page
// the view was taken to does not name the window.
void MainWindow::on_title_changed(WebKitWebView* view, GParamSpec*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (window->window_ == nullptr) return;
  const char* title = webkit_web_view_get_title(view);
  const bool own = own_page(window->page_url(), window->config_.allowed_origin);
  gtk_window_set_title(GTK_WINDOW(window->window_),
                       own && title != nullptr && *title != '\0' ? title : window->config_.title.c_str());
}

void MainWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_STARTED) static_cast<MainWindow*>(self)->events_.clear();
}

WebKitWebView* MainWindow::on_automation_web_view(WebKitAutomationSession*, gpointer self) {
  return static_cast<MainWindow*>(self)->view_;
}

void MainWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(settings::package_name).c_str());
  webkit_automation_session_set_application_info(session, info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), self);
}

}  // namespace marn
