#pragma once
// The one main window: a GTK window holding the webview that shows the front end.

#include <memory>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/command.h"
#include "shell/bridge.h"
#include "shell/config.h"
#include "shell/events.h"
#include "shell/runtime.h"

namespace marn {

class MainWindow final : public App {
 public:
  MainWindow(ShellConfig config, std::vector<Command> commands, bool automation);
  // Stops and waits for every task and thread (their children are killed), then closes the window.
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Shows the window and loads the front end. The GUI loop ends when the window is closed.
  void show();

  void emit(const std::string& event, const json& payload) override;
  void raise_main_window() override;
  std::filesystem::path resource_dir() const override;
  std::stop_token stop_token() const override { return runtime_.stop_token(); }
  Result<void> spawn(const char* name, std::function<void(std::stop_token)> work) override {
    return runtime_.spawn(name, std::move(work));
  }

 private:
  static void serve_asset(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static gboolean deliver_queued(gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
  static void on_initialize_notifications(WebKitWebContext* context, gpointer self);
  static gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer self);
  static void present_window(gpointer self);
  static void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer self);
  static void on_destroyed(GtkWidget*, gpointer self);
  static WebKitWebView* on_automation_web_view(WebKitAutomationSession*, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);

  bool sender_allowed() const;
  std::string page_url() const;  // the address the view shows, empty when none

  ShellConfig config_;
  EventHub events_;
  Runtime runtime_;
  std::unique_ptr<Bridge> bridge_;
  GtkWidget* window_ = nullptr;    // a toplevel, owned by GTK until it is destroyed
  WebKitWebView* view_ = nullptr;  // owned by the window
  std::string queued_scripts_;     // events waiting for the next idle moment of the GUI thread
};

}  // namespace marn
