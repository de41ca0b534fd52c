/*
 * Catches the browser's return from a sign-in on a loopback port that the kernel picks.
 * start_login_listener opens the socket, hands it to a thread running serve and answers the port
 * without waiting for a connection. serve takes one connection at a time, reads its request line,
 * lets answer_request_line choose the response, and ends after the first login, at the end of its
 * lifetime or on a stop request. The waits for input go through readable_before, so a stop is
 * noticed within about one poll interval.
 */
#include "signin/login_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/fd.h"
#include "base/text.h"

namespace marn {

namespace {

// The page is 578 bytes; its length is part of the header below.
// clang-format off
#define MARN_CALLBACK_PAGE                                                                                \
  "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Ulvarion Marn</title>"            \
  "<style>body{margin:0;min-height:100vh;display:grid;place-items:center;background:#0b0a09;"              \
  "color:#f3efe8;font:16px/1.5 system-ui,sans-serif}main{max-width:26rem;padding:2rem;text-align:center}"  \
  "h1{font-size:1.25rem;margin:0 0 .5rem}p{color:#b8b0a4;margin:0}</style></head><body><main>"             \
  "<h1>Zur\xC3\xBC" "ck zur App</h1><p>Du kannst dieses Fenster schlie\xC3\x9F" "en. Ulvarion Marn macht weiter.</p>" \
  "<p lang=\"en\" style=\"margin-top:1rem\">You can close this window and return to Ulvarion Marn.</p>"      \
  "</main></body></html>"
// clang-format on

static_assert(std::string_view(MARN_CALLBACK_PAGE).size() == 578);

// The 578 here is written by hand, apart from the assertion above: whoever changes the page must
// change both numbers, or the browser is told a wrong length.
constexpr std::string_view callback_response_text =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "Content-Length: 578\r\n"
    "Cache-Control: no-store\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Connection: close\r\n"
    "\r\n" MARN_CALLBACK_PAGE;

constexpr std::string_view not_found_text = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
static_assert(not_found_text.size() == 64);

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes form-style text: "a%2Bb+c" becomes "a+b c". A percent sign without two hex digits after
// it is kept as it stands, so "%4" and "%zz" come through unchanged.
std::string percent_decode(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '%' && i + 2 < raw.size()) {
      int hi = hex_value(raw[i + 1]);
      int lo = hex_value(raw[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(c == '+' ? ' ' : c);
  }
  return out;
}

// Reads errno, so call it straight after the failed call, before anything else can overwrite it.
std::string system_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Waits until `fd` is readable (true), `deadline` has passed or a stop is requested (false). The
// stop request is looked at every accept poll interval.
bool readable_before(int fd, std::chrono::steady_clock::time_point deadline, const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    // Rounded up, so that a remainder of 0.4 ms polls for 1 ms; rounded down it would be zero and
    // end the wait early.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) return false;
    pollfd readable{fd, POLLIN, 0};
    int ready = ::poll(&readable, 1, static_cast<int>(std::min(left, login_accept_poll).count()));
    // A hang-up or socket error also counts as ready; the recv or accept that follows reports it.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
  return false;
}

// Sleeps for `duration`, or less when a stop is requested.
void pause(std::chrono::milliseconds duration, const std::stop_token& stop) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  // Nobody notifies this local condition variable, and the predicate stays false: only the timeout
  // or the stop token ends the wait.
  woken.wait_for(lock, stop, duration, [] { return false; });
}

// Reads bytes up to and including the first line feed, within the bound. The whole line must
// arrive within the read timeout, however the peer spreads its bytes. Whatever follows the line
// (headers, body) is never looked at.
std::optional<std::string> read_request_line(int fd, const std::stop_token& stop) {
  const auto deadline = std::chrono::steady_clock::now() + login_read_timeout;
  std::string line;
  char buf[8192];
  while (line.size() < login_max_request_line) {
    if (!readable_before(fd, deadline, stop)) return std::nullopt;
    // Asking for no more than the room left keeps the line within the limit. A line feed as the
    // very last permitted byte still succeeds; a full buffer without one ends the loop with no
    // line.
    ssize_t n = ::recv(fd, buf, std::min(sizeof buf, login_max_request_line - line.size()), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    auto chunk = std::string_view(buf, static_cast<std::size_t>(n));
    auto lf = chunk.find('\n');
    if (lf != std::string_view::npos) return line.append(chunk.substr(0, lf + 1));
    line.append(chunk);
  }
  return std::nullopt;
}

void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE,
    // which by default would kill the whole program.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

void serve(Fd listener, App& app, std::chrono::milliseconds lifetime, const std::stop_token& stop) {
  // The lifetime is checked between connections only, so a request accepted just before the end is
  // still read, within its own timeout, and answered.
  const auto end = std::chrono::steady_clock::now() + lifetime;
  while (std::chrono::steady_clock::now() < end && !stop.stop_requested()) {
    auto next_look = std::min(end, std::chrono::steady_clock::now() + login_accept_poll);
    if (!readable_before(listener.get(), next_look, stop)) continue;
    Fd connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection.get() < 0) {
      // After a failed accept the listener may still be readable, for instance when descriptors
      // have run out; without the pause this loop would spin.
      pause(login_accept_poll, stop);
      continue;
    }
    int flags = ::fcntl(connection.get(), F_GETFL);
    // write_all gives up on any failed send, so the connection must block rather than report a
    // full send buffer.
    if (flags >= 0) ::fcntl(connection.get(), F_SETFL, flags & ~O_NONBLOCK);

    auto line = read_request_line(connection.get(), stop);
    if (!line) continue;
    auto answer = answer_request_line(*line);
    write_all(connection.get(), answer.response);
    if (answer.login) {
      // The login is emitted whether or not the browser received its page, since write_all reports
      // no failure.
      app.emit("marn://login", to_json(*answer.login));
      app.raise_main_window();
      return;
    }
  }
}

}  // namespace

const std::string_view callback_response = callback_response_text;
const std::string_view not_found_response = not_found_text;

// Absent values become null, so the event carries all three keys every time.
json to_json(const LoginReturn& r) {
  auto value = [](const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); };
  return json{{"code", value(r.code)}, {"state", value(r.state)}, {"error", value(r.error)}};
}

// Returns the first usable value for the name, skipping empty and overlong ones: "code=&code=abc"
// gives "abc". Names are compared undecoded, and the size limit applies to the value after
// decoding and UTF-8 repair.
std::optional<std::string> query_param(std::string_view query, std::string_view name) {
  while (true) {
    auto amp = query.find('&');
    auto piece = query.substr(0, amp);
    auto eq = piece.find('=');
    auto key = piece.substr(0, eq);
    if (key == name) {
      auto raw = eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
      std::string value = lossy_utf8(percent_decode(raw));
      if (!value.empty() && value.size() <= login_max_param_bytes) return value;
    }
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

CallbackAnswer answer_request_line(std::string_view line) {
  // Pieces separated by runs of whitespace; the target is the second.
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  std::string_view target;
  std::size_t i = 0;
  for (int piece = 0; piece < 2; ++piece) {
    while (i < line.size() && is_space(line[i])) ++i;
    std::size_t begin = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    // The second round overwrites the first, leaving "/callback?code=abc" from "GET
    // /callback?code=abc HTTP/1.1". With fewer than two pieces the target ends up empty and gets
    // the 404.
    target = line.substr(begin, i - begin);
  }
  auto question = target.find('?');
  auto path = target.substr(0, question);
  auto query = question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);

  if (!line.starts_with("GET ") || path != "/callback") return {not_found_response, std::nullopt};
  return {callback_response,
          LoginReturn{query_param(query, "code"), query_param(query, "state"), query_param(query, "error")}};
}

Result<int> start_login_listener(App& app, std::chrono::milliseconds lifetime) {
  Fd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.get() < 0) return fail(system_error("cannot create socket"));

  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; getsockname below writes the chosen one back into
  // addr, where the return statement reads it.
  addr.sin_port = 0;
  auto* address = reinterpret_cast<sockaddr*>(&addr);
  if (::bind(listener.get(), address, sizeof addr) != 0) return fail(system_error("cannot bind 127.0.0.1"));
  if (::listen(listener.get(), 8) != 0) return fail(system_error("cannot listen"));
  socklen_t len = sizeof addr;
  if (::getsockname(listener.get(), address, &len) != 0) return fail(system_error("cannot read the bound address"));
  // A connection can vanish between poll and accept; on a blocking socket that accept would then
  // hang, deaf to stop requests and the deadline.
  int flags = ::fcntl(listener.get(), F_GETFL);
  if (flags < 0 || ::fcntl(listener.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return fail(system_error("cannot make the socket non-blocking"));
  }

  // The thread owns the socket; a function object must be copyable, so it travels in a shared slot.
  auto owned = std::make_shared<Fd>(std::move(listener));
  // app is captured by reference, so it must outlive the thread. serve takes the socket by value,
  // which closes the port when it returns.
  auto started = app.spawn("marn-login", [owned, &app, lifetime](const std::stop_token& stop) {
    serve(std::move(*owned), app, lifetime, stop);
  });
  if (!started) return fail(started.error());
  return static_cast<int>(ntohs(addr.sin_port));
}

std::vector<Command> signin_commands() {
  return {
      {"start_login_listener",
       {},
       RunsOn::main_thread,
       [](const Args&, App& app) -> Outcome {
         // Runs on the main thread because opening the socket does not wait for the browser. Each
         // call opens another listener with its own port, and earlier ones keep running.
         auto port = start_login_listener(app);
         if (!port) return fail(port.error());
         return *port;
       }},
  };
}

}  // namespace marn
