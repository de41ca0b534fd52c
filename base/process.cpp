/*
 * Starts a child with its output on two pipes, reads both on threads of their own while the caller
 * waits, and gathers the texts and the wait status. The order is start, the readers, wait_within,
 * then join. Reading runs beside the wait because a child that fills a pipe blocks until someone
 * empties it. Early returns in run lean on destructors: the readers are stopped and joined before
 * the child's descriptors close.
 */
#include "base/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "base/text.h"

extern char** environ;

namespace marn {

namespace {

struct Pipe {
  Fd read;
  Fd write;
};

// Both ends close on exec, so children started by other threads never inherit them.
std::optional<Pipe> make_pipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// Inherited entries that are overridden are left out, so no name appears twice: with HOME set to
// /b, an inherited HOME=/a is skipped and HOME=/b is added at the end.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    if (!overrides.contains(std::string(entry.substr(0, entry.find('='))))) env.emplace_back(entry);
  }
  for (const auto& [key, value] : overrides) env.emplace_back(key).append("=").append(value);
  return env;
}

// The pointers lead into `strings`, which must outlive them unchanged; the closing null marks the
// end for posix_spawn.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// posix_spawn's attribute and file-action objects, released on every path.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      reaped_(other.reaped_),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)) {}

Child::~Child() { kill_and_reap(); }

void Child::kill_and_reap() {
  // A moved-from child holds -1, and kill(-pid_) would then signal process 1. A reaped pid may
  // already belong to another process.
  if (pid_ <= 0 || reaped_) return;
  kill(-pid_, SIGKILL);  // the whole group: a grandchild must not keep the pipes open
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

Result<Child> start(const Process& process) {
  auto out = make_pipe();
  auto err = make_pipe();
  if (!out || !err) return fail(std::string(std::strerror(errno)));

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The copies on descriptors 1 and 2 stay open across exec, while the original pipe ends close.
  posix_spawn_file_actions_adddup2(&setup.actions, out->write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, err->write.get(), STDERR_FILENO);

  // A new process group, no blocked signals and SIGPIPE back to its default, whatever this
  // process has set up for itself.
  sigset_t none;
  sigemptyset(&none);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // An attribute set below takes effect only when its flag is named here.
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Group 0 means a group numbered like the child's own pid, which is what kill_and_reap signals.
  posix_spawnattr_setpgroup(&setup.attr, 0);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &pipe_signal);

  std::vector<std::string> argv_strings{process.program};
  argv_strings.insert(argv_strings.end(), process.args.begin(), process.args.end());
  std::vector<std::string> env_strings = environment_with(process.env);
  auto argv = c_strings(argv_strings);
  auto envp = c_strings(env_strings);

  pid_t pid;
  // posix_spawn returns the error number itself, so the failure text comes from rc and not from
  // errno.
  int rc = posix_spawn(&pid, process.program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  if (rc != 0) return fail(std::string(std::strerror(rc)));
  // This process's write ends close on return; if they stayed open, the readers would never see
  // the pipes end.
  return Child(pid, std::move(out->read), std::move(err->read));
}

std::optional<int> wait_within(Child& child, Duration limit, const std::stop_token& stop) {
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    int status;
    pid_t r = waitpid(child.pid_, &status, WNOHANG);
    if (r == child.pid_) {
      child.reaped_ = true;
      return status;
    }
    if (r < 0 && errno != EINTR) break;
    // Checked after waitpid, so a child that ended during the last sleep still gives its status.
    // With a limit of 100 ms the checks fall at about 0, 60 and 120 ms, and the child is killed at
    // the third.
    if (std::chrono::steady_clock::now() - started >= limit || stop.stop_requested()) break;
    std::this_thread::sleep_for(poll_interval);
  }
  child.kill_and_reap();
  return std::nullopt;
}

void read_chunks(int fd, int stop_fd, const std::function<bool(std::string_view)>& on_chunk) {
  char buffer[8192];
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Output already in the pipe is still read after a stop; only an idle pipe ends the reader.
    if (fds[0].revents == 0) return;
    // A hang-up also sets revents, so a closed pipe gets here too and read answers 0 once it is
    // empty.
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    if (!on_chunk(std::string_view(buffer, static_cast<std::size_t>(n)))) return;
  }
}

std::string drain(int fd, int stop_fd) {
  std::string text;
  read_chunks(fd, stop_fd, [&](std::string_view chunk) {
    text.append(chunk);
    return true;
  });
  // Checked on the whole text, since a chunk may end in the middle of a character.
  return valid_utf8(text) ? text : std::string();
}

Result<Readers> Readers::start(Child& child, Reader out, Reader err) {
  auto stop_pipe = make_pipe();
  if (!stop_pipe) return fail("cannot make a pipe: " + std::string(std::strerror(errno)));
  Readers readers(std::move(stop_pipe->read), std::move(stop_pipe->write));
  // Moving an Fd keeps its number, so the threads' copy stays right when `readers` is moved to the
  // caller.
  int stop_fd = readers.stop_read_.get();
  auto out_thread = Thread::start("marn-out", [out = std::move(out), fd = child.out(), stop_fd] { out(fd, stop_fd); });
  if (!out_thread) return fail(out_thread.error());
  readers.out_ = std::move(*out_thread);
  auto err_thread = Thread::start("marn-err", [err = std::move(err), fd = child.err(), stop_fd] { err(fd, stop_fd); });
  if (!err_thread) {
    child.kill_and_reap();  // so that the standard output reader, stopped on the way out, sees its pipe end
    return fail(err_thread.error());
  }
  readers.err_ = std::move(*err_thread);
  return readers;
}

void Readers::join() {
  if (out_) out_->join();
  if (err_) err_->join();
}

void Readers::stop() {
  stop_write_.reset();  // the readers' poll sees the stop pipe hang up
  join();
}

bool succeeded(int wait_status) { return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0; }

bool Output::success() const { return succeeded(status); }

bool Output::exited() const { return WIFEXITED(status); }

int Output::exit_code() const { return WEXITSTATUS(status); }

Result<Output, RunFailure> run(const Process& process, Duration limit, const std::stop_token& stop) {
  auto child = start(process);
  if (!child) return fail(RunFailure{RunFailure::Code::not_started, child.error()});
  // Declared before `readers`, and so destroyed after it: on an early return the threads may still
  // be writing here until they are joined.
  std::string out;
  std::string err;
  auto readers = Readers::start(
      *child, [&](int fd, int stop_fd) { out = drain(fd, stop_fd); },
      [&](int fd, int stop_fd) { err = drain(fd, stop_fd); });
  if (!readers)
    return fail(RunFailure{RunFailure::Code::not_read, readers.error()});  // the child is killed on the way out
  auto status = wait_within(*child, limit, stop);
  if (!status) return fail(RunFailure{RunFailure::Code::not_finished, ""});  // the readers are stopped on the way out
  // The child's exit does not mean its output has been read; the texts may be moved only after
  // both threads have ended.
  readers->join();
  return Output{std::move(out), std::move(err), *status};
}

}  // namespace marn
