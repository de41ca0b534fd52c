#pragma once
// The updater's HTTPS client (libsoup 3, the system's certificate authorities): a small JSON
// answer read into memory, and a download streamed into a file. Every request runs under time
// limits and ends early when `stop` is requested. Redirects are followed only to addresses the
// same rule allows.

#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>

#include "base/fd.h"
#include "base/result.h"

namespace marn::update {

struct HttpRules {
  std::string user_agent;
  // Plain http to this machine's loopback addresses (test builds); every other address must be https.
  bool allow_loopback_http = false;
  std::chrono::seconds io_timeout{30};   // one connect, read or write
  std::chrono::seconds total_limit{60};  // the whole request with its body
};

// Whether the rules allow a request to `url`; the error says why not.
Result<void> allowed_url(const HttpRules& rules, const std::string& url);

struct TextAnswer {
  int status = 0;
  std::string body;
};

// GETs `url` with the given Accept header; a body above `max_bytes` is an error.
Result<TextAnswer> get_text(const HttpRules& rules, const std::string& url, const char* accept, std::size_t max_bytes,
                            const std::stop_token& stop);

// GETs `url` with `Accept: application/octet-stream` and writes the body to `out`. A status other
// than 2xx fails with "Download request failed with status: {status}"; a body above `max_bytes`
// fails too.
Result<void> download(const HttpRules& rules, const std::string& url, const Fd& out, std::size_t max_bytes,
                      const std::stop_token& stop);

}  // namespace marn::update
