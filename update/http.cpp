/*
 * Fetches update data over HTTP, either into memory with get_text or into an open file with
 * download. Both create a Deadline, let open send the request and follow redirects, then let
 * read_body pass the body on chunk by chunk. Each address is put to allowed_url before it is
 * contacted, redirect targets included. Size and time limits are enforced while reading, so a
 * failure can come after part of the body has been delivered.
 */
#include "update/http.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include <libsoup/soup.h>

#include "base/gobject.h"
#include "base/url.h"

namespace marn::update {

namespace {

// Counts redirects, not requests: the first request plus five redirects make six at most.
constexpr int max_redirects = 5;
constexpr auto uri_flags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);
constexpr std::size_t chunk_size = std::size_t{64} << 10;

// A sent request: the status and the body still to read.
struct Opened {
  // The message stays with the body because read_body still needs its response headers.
  GRef<SoupSession> session;
  GRef<SoupMessage> message;
  GRef<GInputStream> body;
  int status = 0;
};

std::string error_text(const GError* error) { return error != nullptr ? error->message : "unknown error"; }

// A cancellable that a stop request or the end of the time limit cancels.
class Deadline {
 public:
  Deadline(const std::stop_token& stop, std::chrono::seconds limit)
      : cancel_(adopt(g_cancellable_new())),
        end_(std::chrono::steady_clock::now() + limit),
        on_stop_(stop, [c = cancel_.get()] { g_cancellable_cancel(c); }) {}

  GCancellable* cancellable() const { return cancel_.get(); }
  // Has to be asked: read_body does so before each read, while a stop request interrupts a running
  // one through the cancellable.
  bool passed() const { return std::chrono::steady_clock::now() > end_; }

 private:
  // The order of the members matters. on_stop_ uses the pointer held by cancel_, so it is created
  // after it and, being destroyed first, is unregistered before the cancellable is released.
  GRef<GCancellable> cancel_;
  std::chrono::steady_clock::time_point end_;
  std::stop_callback<std::function<void()>> on_stop_;
};

// GETs `url`, following redirects to addresses the rules allow.
Result<Opened> open(const HttpRules& rules, std::string url, const char* accept, const Deadline& deadline) {
  // Limits the silence on a connection, in seconds; the limit for the whole transfer is the
  // deadline's.
  const auto timeout = static_cast<guint>(rules.io_timeout.count());
  auto session = adopt(soup_session_new_with_options("user-agent", rules.user_agent.c_str(), "timeout", timeout,
                                                     "idle-timeout", timeout, nullptr));
  for (int hop = 0; hop <= max_redirects; ++hop) {
    // Inside the loop, so that a permitted https address cannot lead on to a plain http one by
    // redirect.
    if (auto allowed = allowed_url(rules, url); !allowed) return fail(allowed.error());
    g_autoptr(GError) error = nullptr;
    g_autoptr(GUri) uri = g_uri_parse(url.c_str(), uri_flags, &error);
    if (uri == nullptr) return fail("not an address: " + url);
    auto message = adopt(soup_message_new_from_uri("GET", uri));
    // Otherwise libsoup would follow redirects itself, past the check above.
    soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
    soup_message_headers_replace(soup_message_get_request_headers(message.get()), "Accept", accept);
    auto body = adopt(soup_session_send(session.get(), message.get(), deadline.cancellable(), &error));
    if (!body) return fail("the request to " + url_origin(url) + " failed: " + error_text(error));
    const int status = static_cast<int>(soup_message_get_status(message.get()));
    const char* location = soup_message_headers_get_one(soup_message_get_response_headers(message.get()), "Location");
    // 304 means "not modified" and leads nowhere. It and any 3xx answer without a Location are
    // handed to the caller as they are.
    if (status >= 300 && status < 400 && status != 304 && location != nullptr) {
      g_autoptr(GUri) next = g_uri_parse_relative(uri, location, uri_flags, &error);
      if (next == nullptr) return fail(std::string("the server redirected to an invalid address"));
      g_autofree char* next_text = g_uri_to_string(next);
      url = next_text;
      continue;
    }
    return Opened{std::move(session), std::move(message), std::move(body), status};
  }
  return fail(std::string("the server redirected too often"));
}

// Reads the body in chunks, handing each to `take`, within the deadline and `max_bytes`.
Result<void> read_body(Opened& opened, std::size_t max_bytes, const Deadline& deadline,
                       const std::function<Result<void>(std::string_view)>& take) {
  SoupMessageHeaders* headers = soup_message_get_response_headers(opened.message.get());
  // Refuses a declared length before reading anything. An answer sent in chunks declares none, so
  // the running total below has to catch it.
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
      static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers)) > max_bytes)
    return fail(std::string("the answer is larger than allowed"));
  std::vector<char> buffer(chunk_size);
  std::size_t total = 0;
  for (;;) {
    // A server that trickles bytes never trips the silence timeout; this check ends such a
    // transfer.
    if (deadline.passed()) return fail(std::string("the request took too long"));
    g_autoptr(GError) error = nullptr;
    gssize n = g_input_stream_read(opened.body.get(), buffer.data(), buffer.size(), deadline.cancellable(), &error);
    if (n < 0) return fail("reading the answer failed: " + error_text(error));
    if (n == 0) return {};
    total += static_cast<std::size_t>(n);
    // Checked before the chunk is handed on, so the receiver gets no more than max_bytes. With a
    // limit of 100000, a full first chunk of 65536 is delivered, and a second one of that size
    // raises the total to 131072 and is refused.
    if (total > max_bytes) return fail(std::string("the answer is larger than allowed"));
    if (auto taken = take(std::string_view(buffer.data(), static_cast<std::size_t>(n))); !taken) return taken;
  }
}

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // May accept fewer bytes than offered, so the loop drops the written part and offers the rest.
    // An interrupted call is simply repeated.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("writing the download failed: " + std::string(std::strerror(errno)));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

Result<void> allowed_url(const HttpRules& rules, const std::string& url) {
  // The decision rests on the origin alone. An empty one matches neither scheme and is refused,
  // and the message then quotes the whole address.
  const std::string origin = url_origin(url);
  if (origin.starts_with("https://")) return {};
  if (rules.allow_loopback_http && origin.starts_with("http://") && loopback_origin(origin)) return {};
  return fail("updates are fetched only over https, not from " + (origin.empty() ? url : origin));
}

// The status is passed on unjudged: a 404 with its body is a successful result here, and the
// caller must look at the status.
Result<TextAnswer> get_text(const HttpRules& rules, const std::string& url, const char* accept, std::size_t max_bytes,
                            const std::stop_token& stop) {
  Deadline deadline(stop, rules.total_limit);
  auto opened = open(rules, url, accept, deadline);
  if (!opened) return fail(opened.error());
  TextAnswer answer{opened->status, {}};
  auto read = read_body(*opened, max_bytes, deadline, [&](std::string_view chunk) -> Result<void> {
    answer.body.append(chunk);
    return {};
  });
  if (!read) return fail(read.error());
  return answer;
}

// Writes at the descriptor's current position. After a failure the file may hold the first part of
// the body, which is left to the caller to discard.
Result<void> download(const HttpRules& rules, const std::string& url, const Fd& out, std::size_t max_bytes,
                      const std::stop_token& stop) {
  Deadline deadline(stop, rules.total_limit);
  auto opened = open(rules, url, "application/octet-stream", deadline);
  if (!opened) return fail(opened.error());
  // Decided before the first write, so the text of an error page does not end up in the file.
  if (opened->status < 200 || opened->status > 299)
    return fail("Download request failed with status: " + std::to_string(opened->status));
  return read_body(*opened, max_bytes, deadline, [&](std::string_view chunk) { return write_all(out.get(), chunk); });
}

}  // namespace marn::update
