/*
 * Runs an outside program while the calling thread waits, and collects both of its outputs.
 * run_child starts an asynchronous read and turns a private main context until the read's callback
 * marks the shared Wait as done. The time limit and a stop request both work by cancelling that
 * read, so every ending comes through the same callback. Only then is the outcome sorted into an
 * error or a ChildExit.
 */
#include "update/child.h"

#include <memory>

#include <gio/gio.h>

namespace marn::update {

namespace {

// Filled by the callback and read by the loop. It owns the two byte blocks, so a copy would
// release them twice.
struct Wait {
  Wait() = default;
  Wait(const Wait&) = delete;
  Wait& operator=(const Wait&) = delete;
  ~Wait() {
    if (output != nullptr) g_bytes_unref(output);
    if (errors != nullptr) g_bytes_unref(errors);
  }

  bool done = false;
  bool finished = false;  // false when the wait was cancelled
  GBytes* output = nullptr;
  GBytes* errors = nullptr;
};

std::string text_of(GBytes* bytes) {
  if (bytes == nullptr) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  return {data, size};
}

}  // namespace

Result<ChildExit> run_child(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                            const std::stop_token& stop) {
  std::vector<const char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);

  // The wait runs on a main context of this thread's own, so that a timer can end it.
  g_autoptr(GMainContext) context = g_main_context_new();
  g_main_context_push_thread_default(context);
  // Pops the context on each return path, and before the context itself is released, as it is
  // declared later.
  std::unique_ptr<GMainContext, void (*)(GMainContext*)> pop(context, g_main_context_pop_thread_default);

  g_autoptr(GError) error = nullptr;
  g_autoptr(GSubprocess) child = g_subprocess_newv(
      args.data(), static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE),
      &error);
  if (child == nullptr) return fail("cannot start " + argv[0] + ": " + error->message);

  g_autoptr(GCancellable) cancel = g_cancellable_new();
  // Runs at once if the stop was already requested, otherwise on the thread that requests it.
  std::stop_callback on_stop(stop, [c = cancel] { g_cancellable_cancel(c); });
  Wait wait;
  // Reads both outputs to their end, then waits for the exit.
  g_subprocess_communicate_async(
      child, nullptr, cancel,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* w = static_cast<Wait*>(data);
        w->finished = g_subprocess_communicate_finish(G_SUBPROCESS(source), result, &w->output, &w->errors, nullptr);
        w->done = true;
      },
      &wait);
  g_autoptr(GSource) timer = g_timeout_source_new(static_cast<guint>(limit.count()));
  g_source_set_callback(
      timer,
      [](gpointer c) {
        g_cancellable_cancel(static_cast<GCancellable*>(c));
        return G_SOURCE_REMOVE;
      },
      cancel, nullptr);
  // The loop goes on after a cancel until the callback has run, because the callback writes into
  // wait on this stack frame.
  g_source_attach(timer, context);
  while (!wait.done) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);

  if (!wait.finished) {
    // Cancelling ended only the wait; the child itself may still be running.
    g_subprocess_force_exit(child);
    g_subprocess_wait(child, nullptr, nullptr);  // reaps it
    return fail(argv[0] + " did not finish in time");
  }
  // Asked first, because an exit status exists only for a normal exit.
  if (!g_subprocess_get_if_exited(child)) return fail(argv[0] + " was ended by a signal");
  return ChildExit{g_subprocess_get_exit_status(child), text_of(wait.output), text_of(wait.errors)};
}

std::string last_line(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  // With its trailing newline trimmed, "one\ntwo\n" has its last newline at index 3, so the text
  // from index 4, "two", is the answer. Text without a newline is answered whole.
  const std::size_t start = text.rfind('\n');
  return std::string(start == std::string_view::npos ? text : text.substr(start + 1));
}

}  // namespace marn::update
