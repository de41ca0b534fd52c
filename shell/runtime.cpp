#include "shell/runtime.h"

namespace marn {

namespace {

struct Task {
  std::function<Outcome()> body;
  Runtime::Done done;
  std::shared_ptr<bool> open;  // false once the runtime has shut down
};

void run_task(gpointer data, gpointer /*pool_data*/) {
  std::unique_ptr<Task> task(static_cast<Task*>(data));
  auto outcome = std::make_shared<Outcome>(task->body());
  on_gui_thread([done = std::move(task->done), open = std::move(task->open), outcome] {
    if (*open) done(std::move(*outcome));
  });
}

GThreadPool* new_pool(int max_threads) {
  // Tasks still queued at shutdown are freed by the pool, never run.
  return g_thread_pool_new_full(
      run_task, nullptr, [](gpointer data) { delete static_cast<Task*>(data); }, max_threads, FALSE, nullptr);
}

}  // namespace

void Runtime::FreePool::operator()(GThreadPool* pool) const { g_thread_pool_free(pool, TRUE, TRUE); }

Runtime::Runtime() : async_pool_(new_pool(4)), blocking_pool_(new_pool(16)) {}

void Runtime::run(RunsOn where, std::function<Outcome()> body, Done done) {
  if (!*open_) return;
  if (where == RunsOn::main_thread) {
    done(body());
    return;
  }
  auto task = std::make_unique<Task>(Task{std::move(body), std::move(done), open_});
  g_thread_pool_push(where == RunsOn::async ? async_pool_.get() : blocking_pool_.get(), task.release(), nullptr);
}

void Runtime::shut_down() {
  if (!*open_) return;
  *open_ = false;
  threads_.stop_and_join();  // requests the stop that the pools' tasks wait on, too
  async_pool_.reset();
  blocking_pool_.reset();
}

void on_gui_thread(std::function<void()> fn) {
  GMainContext* gui = g_main_context_default();
  if (g_main_context_is_owner(gui)) {
    fn();
    return;
  }
  // Queued rather than invoked: a worker must never run GUI work just because the loop is idle.
  using Work = std::function<void()>;
  auto work = std::make_unique<Work>(std::move(fn));
  g_autoptr(GSource) source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<Work*>(data))();
        return G_SOURCE_REMOVE;
      },
      work.release(), [](gpointer data) { delete static_cast<Work*>(data); });  // the source owns the work now
  g_source_attach(source, gui);
}

}  // namespace marn
