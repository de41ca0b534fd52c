// Start-up: environment, state and commands, the configuration on a roomy thread, then the window.

#include <pthread.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "base/settings.h"
#include "shell/config.h"
#include "shell/runtime.h"
#include "shell/startup.h"
#include "shell/window.h"

namespace {

struct ConfigJob {
  std::optional<marn::Result<marn::ShellConfig>> config;
};

// The configuration is a large structure; it is built on a thread with an 8 MiB stack.
marn::ShellConfig build_config_on_thread() {
  ConfigJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{8} << 20);
  pthread_t thread;
  int failed = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        auto* job = static_cast<ConfigJob*>(data);
        job->config = marn::build_config();
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (failed) marn::fatal(std::string("cannot start the configuration thread: ") + std::strerror(failed));
  pthread_join(thread, nullptr);
  if (!*job.config) marn::fatal("creating the configuration failed: " + job.config->error());
  return std::move(**job.config);
}

// Test builds accept the flag WebKitWebDriver passes; other builds take no arguments at all.
bool automation_requested(int argc, char** argv) {
  if constexpr (!marn::settings::automation) return false;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--automation") return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!marn::apply_webkit_environment()) marn::fatal("cannot set WEBKIT_DISABLE_DMABUF_RENDERER");
  const bool automation = automation_requested(argc, argv);

  marn::Pending pending;
  marn::update::Updater updater(marn::updater_settings());
  // An installed update ends the loop; the program then shuts down and executes the new version.
  std::optional<std::filesystem::path> restart;
  auto commands = marn::command_table(pending, updater, [&restart](const std::filesystem::path& program) {
    marn::on_gui_thread([&restart, program] {
      restart = program;
      gtk_main_quit();
    });
  });
  marn::ShellConfig config = build_config_on_thread();
  // A folder that cannot be made private receives nothing of the page: the webview then keeps its
  // data in memory for this run, and the program starts all the same.
  if (auto folders = marn::private_data_folders())
    config.data_folders = std::move(*folders);
  else
    marn::warn(folders.error() + "; the page's data is kept in memory only");

  if (!gtk_init_check(nullptr, nullptr)) marn::fatal("building the application failed: cannot open the display");
  // Being asked to end (a log-out, Ctrl+C in a terminal) ends the loop as closing the window does.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(
        signal,
        [](gpointer) {
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }
  {
    marn::MainWindow window(std::move(config), std::move(commands), automation);
    window.show();
    gtk_main();
  }  // the window's end stops every thread and child first
  if (restart) marn::restart_into(*restart);
  return 0;
}
