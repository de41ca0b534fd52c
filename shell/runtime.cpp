#include "shell/runtime.h"

#include <memory>

namespace marn {

namespace {

struct Task {
  std::function<Outcome()> body;
  Runtime::Done done;
};

void run_task(gpointer data, gpointer) {
  std::unique_ptr<Task> task(static_cast<Task*>(data));
  auto outcome = std::make_shared<Outcome>(task->body());
  on_gui_thread([done = std::move(task->done), outcome] { done(std::move(*outcome)); });
}

GThreadPool* new_pool(int max_threads) {
  return g_thread_pool_new(run_task, nullptr, max_threads, FALSE, nullptr);
}

}  // namespace

Runtime::Runtime() : async_pool_(new_pool(4)), blocking_pool_(new_pool(16)) {}

Runtime::~Runtime() {
  g_thread_pool_free(async_pool_, TRUE, FALSE);
  g_thread_pool_free(blocking_pool_, TRUE, FALSE);
}

void Runtime::run(RunsOn where, std::function<Outcome()> body, Done done) {
  if (where == RunsOn::main_thread) {
    done(body());
    return;
  }
  auto* task = new Task{std::move(body), std::move(done)};
  g_thread_pool_push(where == RunsOn::async ? async_pool_ : blocking_pool_, task, nullptr);
}

void on_gui_thread(std::function<void()> fn) {
  GMainContext* gui = g_main_context_default();
  if (g_main_context_is_owner(gui)) {
    fn();
    return;
  }
  // Queued rather than invoked: a worker must never run GUI work just because the loop is idle.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, gui);
  g_source_unref(source);
}

}  // namespace marn
