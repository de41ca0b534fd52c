/*
 * Checks the loopback listener that receives a browser's login callback, first through its plain
 * functions for query decoding and request-line answers, then as a running listener on real
 * sockets. The socket tests start it on a FakeApp, send raw bytes to the port it returns, and
 * compare both the HTTP answer and what the app recorded. An event can be recorded after the
 * client has its answer, so a test that expects one goes through wait_for, while a test that
 * expects none reads emitted() directly.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "signin/login_listener.h"
#include "tests/support/fake_app.h"

namespace marn {
namespace {

using testing::FakeApp;
using namespace std::chrono_literals;

TEST(QueryParam, DecodingRule) {
  // One byte over the longest accepted value and exactly at it: the 201-byte value is passed over
  // for the next `code`, the 200-byte one is returned whole.
  const std::string long_value(201, 'a');
  const std::string longest(200, 'b');
  struct Case {
    std::string query;
    std::optional<std::string> code;
  };
  // The result is the first usable value: an empty or overlong one is skipped, so `code=&code=x`
  // gives x. Names are compared undecoded and by case, which is why `co%64e` finds nothing. A plus
  // becomes a space before percent-decoding, so `a%2Bb+c` keeps its encoded plus and gives `a+b
  // c`. Broken escapes stay as text.
  for (const auto& [query, code] : std::vector<Case>{
           {"code=abc&state=s1", "abc"},
           {"code=a%2Bb+c", "a+b c"},
           {"code=100%", "100%"},
           {"code=%zz", "%zz"},
           {"code=%4", "%4"},
           {"code=%41%", "A%"},
           {"code=%C3%A4", "\xC3\xA4"},
           {"code=%c3%a4", "\xC3\xA4"},
           {"code=%FF", "\xEF\xBF\xBD"},
           {"code=a%C3", "a\xEF\xBF\xBD"},
           // One replacement per maximal ill-formed subpart, as a browser's TextDecoder reads them.
           {"code=%E2%82", "\xEF\xBF\xBD"},
           {"code=%E2%82%41",
            "\xEF\xBF\xBD"
            "A"},
           {"code=%F0%9F%98x", "\xEF\xBF\xBDx"},
           {"code=%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
           {"code=%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
           {"code=%F4%90%80%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
           {"code=%E2%82%AC%80", "\xE2\x82\xAC\xEF\xBF\xBD"},
           {"code=&code=x", "x"},
           {"code=" + long_value + "&code=y", "y"},
           {"code=" + longest, longest},
           {"code=", std::nullopt},
           {"code", std::nullopt},
           {"", std::nullopt},
           {"CODE=x", std::nullopt},
           {"co%64e=x", std::nullopt},
           {"xcode=1&&code=2=3", "2=3"},
           {"state=s&code=%20", " "},
       })
    EXPECT_EQ(query_param(query, "code"), code) << query;
}

TEST(CallbackAnswer, RequestLines) {
  struct Case {
    const char* line;
    bool callback;
  };
  for (auto [line, callback] : std::vector<Case>{
           {"GET /callback?code=abc&state=s1 HTTP/1.1\r\n", true},
           {"GET /callback HTTP/1.1\r\n", true},
           {"GET    /callback?x=1   HTTP/1.1\n", true},
           {"GET /callback/ HTTP/1.1\r\n", false},
           {"GET /Callback HTTP/1.1\r\n", false},
           {"GET /favicon.ico HTTP/1.1\r\n", false},
           {"POST /callback HTTP/1.1\r\n", false},
           {"get /callback HTTP/1.1\r\n", false},
           {"GET\t/callback HTTP/1.1\r\n", false},
           {"GET\n", false},
           {"\n", false},
       }) {
    auto answer = answer_request_line(line);
    EXPECT_EQ(answer.login.has_value(), callback) << line;
    EXPECT_EQ(answer.response, callback ? callback_response : not_found_response) << line;
  }
  auto login = answer_request_line("GET /callback?code=abc&state=s1 HTTP/1.1\r\n").login;
  // Compared as text, so the key order counts too, and a parameter the request lacks must appear
  // as null instead of being left out.
  EXPECT_EQ(to_json(*login).dump(), R"({"code":"abc","state":"s1","error":null})");
}

TEST(CallbackAnswer, ExactBytes) {
  EXPECT_EQ(not_found_response.size(), 64u);
  auto body = callback_response.substr(callback_response.find("\r\n\r\n") + 4);
  // Must equal the Content-Length in the header text below; a change to the page's length has to
  // be made in all three places.
  EXPECT_EQ(body.size(), 578u);
  EXPECT_TRUE(
      callback_response.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                                    "Content-Length: 578\r\nCache-Control: no-store\r\n"
                                    "Referrer-Policy: no-referrer\r\nConnection: close\r\n\r\n<!doctype html>"));
}

// Returns a connected descriptor that the caller must close, or -1 when nothing accepts
// connections on the port.
int connect_to(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends raw bytes and reads the whole answer until the listener closes the connection.
std::string send_request(int port, std::string_view request) {
  // `<refused>` keeps a failed connection apart from an empty answer. MSG_NOSIGNAL matters because
  // the listener may close first, and SIGPIPE would end the whole test program.
  int fd = connect_to(port);
  if (fd < 0) return "<refused>";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return answer;
}

// Polls because the port closes on another thread some time after the answer. Each probe that
// still connects is closed without sending a byte, so the listener meets it as an empty client.
bool refuses_connections(int port, std::chrono::milliseconds within) {
  auto deadline = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = connect_to(port);
    if (fd < 0) return true;
    ::close(fd);
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

int start(FakeApp& app, std::chrono::milliseconds lifetime = login_listener_lifetime) {
  auto started = start_login_listener(app, lifetime);
  EXPECT_TRUE(started.ok());
  return started.ok() ? *started : -1;
}

TEST(LoginListener, ServesOneCallbackAfterOtherRequests) {
  FakeApp app;
  int port = start(app);
  EXPECT_EQ(send_request(port, "GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n"), not_found_response);
  EXPECT_EQ(send_request(port, "POST /callback HTTP/1.1\r\n\r\n"), not_found_response);
  // Requests that are not the callback neither emit an event nor use up the listener, which still
  // serves the callback next.
  EXPECT_TRUE(app.emitted().empty());

  EXPECT_EQ(send_request(port, "GET /callback?code=a%2Bb+c&state=s1&error= HTTP/1.1\r\n\r\n"), callback_response);
  auto emitted = app.wait_for(1);
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].event, "marn://login");
  EXPECT_EQ(emitted[0].payload.dump(), R"({"code":"a+b c","state":"s1","error":null})");
  EXPECT_TRUE(refuses_connections(port, 2s));
  EXPECT_EQ(app.raised(), 1);
}

TEST(LoginListener, SilentAndOverlongClientsDoNotBlockTheCallback) {
  FakeApp app;
  int port = start(app);
  int silent = connect_to(port);  // never sends: the listener moves on after its read timeout
  ASSERT_GE(silent, 0);
  // Sent from its own thread because send_request blocks until the listener closes the connection.
  // The 64 KiB hold no line feed, so the request line never ends.
  std::thread flood([port] { send_request(port, std::string(std::size_t{64} << 10, 'x')); });
  std::string answer = send_request(port, "GET /callback?state=s2 HTTP/1.1\r\n\r\n");
  flood.join();
  ::close(silent);
  EXPECT_EQ(answer, callback_response);
  EXPECT_EQ(app.wait_for(1)[0].payload.dump(), R"({"code":null,"state":"s2","error":null})");
}

TEST(LoginListener, ASlowClientGetsTheReadTimeoutInAllAndTheCallbackBehindItIsServed) {
  FakeApp app;
  int port = start(app);
  int slow = connect_to(port);
  ASSERT_GE(slow, 0);
  const auto started = std::chrono::steady_clock::now();
  // One byte a second and never a line feed: each byte comes well within the timeout.
  std::atomic<bool> stop = false;
  // A timeout restarted by each byte would let this client hold the listener for about 15 seconds;
  // only a limit on the whole read frees it sooner.
  std::thread drip([&] {
    for (int i = 0; i < 15 && !stop; ++i) {
      ::send(slow, "G", 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(1s);
    }
  });

  std::string answer = send_request(port, "GET /callback?code=behind HTTP/1.1\r\n\r\n");

  // Taken before the join, which can wait up to another second for the drip thread's sleep.
  auto took = std::chrono::steady_clock::now() - started;
  stop = true;
  drip.join();
  ::close(slow);
  EXPECT_EQ(answer, callback_response);
  // The lower bound shows that the callback really waited behind the slow client. It has slack
  // because the clock starts only after that client connected.
  EXPECT_GE(took, login_read_timeout - 500ms);
  EXPECT_LT(took, login_read_timeout + 1500ms);
  EXPECT_EQ(app.wait_for(1)[0].payload["code"], "behind");
}

TEST(LoginListener, ShutdownEndsTheListenerAtOnceEvenWhileAClientIsReading) {
  FakeApp app;
  int port = start(app);
  int silent = connect_to(port);  // the listener waits for its request line
  ASSERT_GE(silent, 0);
  // Gives the listener time to accept the client, so that the stop arrives during the read and not
  // while it waits for a connection.
  std::this_thread::sleep_for(200ms);
  auto started = std::chrono::steady_clock::now();

  // Returns only after the listener's thread is joined, so the time measured below includes its
  // end.
  app.shut_down();

  EXPECT_LT(std::chrono::steady_clock::now() - started, login_accept_poll + 350ms);
  ::close(silent);
  EXPECT_TRUE(refuses_connections(port, 100ms));
  EXPECT_TRUE(app.emitted().empty());
}

TEST(LoginListener, TwoListenersServeTheirOwnCallbacks) {
  FakeApp first, second;
  int a = start(first), b = start(second);
  EXPECT_NE(a, b);
  // Answered in the opposite order to the start, with both listeners open, so a mixed-up port or
  // app would show in the codes below.
  send_request(b, "GET /callback?code=two HTTP/1.1\r\n\r\n");
  send_request(a, "GET /callback?code=one HTTP/1.1\r\n\r\n");
  EXPECT_EQ(first.wait_for(1)[0].payload["code"], "one");
  EXPECT_EQ(second.wait_for(1)[0].payload["code"], "two");
}

TEST(LoginListener, StopsAtTheEndOfItsLifetime) {
  FakeApp app;
  int port = start(app, 300ms);
  // The probes connect during the 300 ms lifetime, and must neither prolong it past the wait nor
  // count as a login.
  EXPECT_TRUE(refuses_connections(port, 2s));
  EXPECT_TRUE(app.emitted().empty());
}

}  // namespace
}  // namespace marn
