#pragma once
// The one-shot loopback HTTP listener that receives the browser's sign-in callback.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/command.h"
#include "base/result.h"

namespace marn {

struct LoginReturn {
  std::optional<std::string> code;
  std::optional<std::string> state;
  std::optional<std::string> error;
};

json to_json(const LoginReturn& r);

constexpr std::chrono::seconds login_listener_lifetime{600};
constexpr std::chrono::milliseconds login_accept_poll{150};
// The whole time a connection gets to send its request line.
constexpr std::chrono::seconds login_read_timeout{5};
constexpr std::size_t login_max_param_bytes = 200;
// A browser's request line is far shorter; a peer that never sends a line feed gets no further.
constexpr std::size_t login_max_request_line = std::size_t{8} << 10;

// Value of `name` in a query string: keys compared literally, values percent- and plus-decoded,
// the first value of 1 to 200 decoded bytes wins.
std::optional<std::string> query_param(std::string_view query, std::string_view name);

// What the listener answers to one request line, and the event it emits (if any).
struct CallbackAnswer {
  std::string_view response;
  std::optional<LoginReturn> login;  // set when the line was the sign-in callback
};
CallbackAnswer answer_request_line(std::string_view line);

extern const std::string_view callback_response;   // 200 with the bilingual page
extern const std::string_view not_found_response;  // 404, empty body

// Binds 127.0.0.1:0 and serves one callback on a thread of the application's, which ends early
// when the application shuts down. Answers the port, or the system's error text when the socket
// cannot be prepared or the thread not started.
Result<int> start_login_listener(App& app, std::chrono::milliseconds lifetime = login_listener_lifetime);

// The sign-in entries of the command table: `start_login_listener`.
std::vector<Command> signin_commands();

}  // namespace marn
