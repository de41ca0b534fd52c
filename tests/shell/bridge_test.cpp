#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "shell/bridge.h"
#include "tests/support/fake_app.h"

namespace marn {
namespace {

using testing::FakeApp;

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest()
      : bridge_(
            {
                {"echo",
                 {"computerId"},
                 RunsOn::blocking_pool,
                 [this](const Args& args, App&) {
                   body_thread_ = std::this_thread::get_id();
                   return Outcome(args.at("computerId"));
                 }},
                {"fail",
                 {},
                 RunsOn::async,
                 [](const Args&, App&) -> Outcome {
                   return fail(json{{"code", "no_engine"}, {"detail", ""}});
                 }},
                {"here", {}, RunsOn::main_thread, [](const Args&, App&) { return Outcome(7); }},
            },
            events_, runtime_, app_, [this](const std::string& url) -> Result<void> {
              opened_.push_back(url);
              return {};
            }) {}

  // Sends a request and runs the main loop until its single answer arrives.
  Outcome call(const std::string& request) {
    std::optional<Outcome> answer;
    int answers = 0;
    bridge_.call(request, [&](const Outcome& o) {
      answer = o;
      ++answers;
      reply_thread_ = std::this_thread::get_id();
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!answer && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(answers, 1);
    return answer.value_or(fail("no answer"));
  }

  FakeApp app_;
  EventHub events_;
  Runtime runtime_;
  Bridge bridge_;
  std::vector<std::string> opened_;
  std::thread::id body_thread_, reply_thread_;
};

TEST_F(BridgeTest, Rejections) {
  struct Case {
    const char* request;
    const char* error;
  };
  for (auto [request, error] : std::vector<Case>{
           {R"({"cmd":"nope","args":{}})", "command nope not found"},
           {R"({"cmd":"Echo","args":{"computerId":"x"}})", "command Echo not found"},
           {R"({"cmd":"echo","args":{}})", "invalid args `computerId` for command `echo`: missing required key"},
           {R"({"cmd":"echo"})", "invalid args `computerId` for command `echo`: missing required key"},
           {R"({"cmd":"echo","args":{"computerId":5}})",
            "invalid args `computerId` for command `echo`: expected a text"},
           {R"({"cmd":"echo","args":[]})", "invalid args for command `echo`: expected an object"},
           {R"({"cmd":"plugin:updater|check","args":{}})", "command plugin:updater|check not allowed"},
           {R"({"cmd":"plugin:shell|execute","args":{}})", "command plugin:shell|execute not allowed"},
           {R"({"cmd":"plugin:opener|open_url","args":{"url":"http://example.com/"}})",
            "opening http://example.com/ is not allowed"},
           {R"({"cmd":"plugin:event|listen","args":{"event":"x"}})",
            "invalid args `handler` for command `plugin:event|listen`: missing required key"},
           {R"(not json)", "malformed bridge request"},
           {R"({"args":{}})", "malformed bridge request"},
       }) {
    Outcome o = call(request);
    EXPECT_FALSE(o.ok()) << request;
    EXPECT_EQ(o.error(), error) << request;
  }
  EXPECT_TRUE(opened_.empty());
}

TEST_F(BridgeTest, CommandsRunWhereTheTableSaysAndAnswerOnTheGuiThread) {
  Outcome echoed = call(R"({"cmd":"echo","args":{"computerId":"c-1","extra":true}})");
  EXPECT_TRUE(echoed.ok());
  EXPECT_EQ(*echoed, "c-1");
  EXPECT_NE(body_thread_, std::this_thread::get_id());
  EXPECT_EQ(reply_thread_, std::this_thread::get_id());

  Outcome failed = call(R"({"cmd":"fail","args":{}})");
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(Bridge::envelope(failed), R"({"ok":false,"error":{"code":"no_engine","detail":""}})");

  EXPECT_EQ(Bridge::envelope(call(R"({"cmd":"here"})")), R"({"ok":true,"value":7})");
}

TEST_F(BridgeTest, PlatformOperations) {
  EXPECT_EQ(*call(R"({"cmd":"plugin:app|name"})"), "Ulvarion Marn");
  EXPECT_EQ(*call(R"({"cmd":"plugin:app|version"})"), "0.2.4");

  EXPECT_TRUE(call(R"({"cmd":"plugin:opener|open_url","args":{"url":"https://example.com/a"}})").ok());
  EXPECT_EQ(opened_, std::vector<std::string>{"https://example.com/a"});

  Outcome first =
      call(R"({"cmd":"plugin:event|listen","args":{"event":"marn://login","target":{"kind":"Any"},"handler":11}})");
  Outcome second = call(R"({"cmd":"plugin:event|listen","args":{"event":"marn://login","handler":12}})");
  ASSERT_TRUE(first.ok() && second.ok());
  auto script = events_.delivery_script("marn://login", R"({"code":"a"})");
  ASSERT_TRUE(script);
  EXPECT_EQ(*script, "window.__MARN__&&window.__MARN__.deliver(\"marn://login\",[[" + first->dump() + ",11],[" +
                         second->dump() + ",12]],{\"code\":\"a\"})");

  EXPECT_TRUE(
      call(R"({"cmd":"plugin:event|unlisten","args":{"event":"marn://login","eventId":)" + first->dump() + "}}").ok());
  EXPECT_NE(events_.delivery_script("marn://login", "1")->find("[[" + second->dump() + ",12]]"), std::string::npos);

  EXPECT_TRUE(call(R"({"cmd":"plugin:event|emit","args":{"event":"hello","payload":{"n":1}}})").ok());
  auto emitted = app_.emitted();
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].event, "hello");
  EXPECT_EQ(emitted[0].payload, json({{"n", 1}}));
}

// A request whose `key` argument is `levels` arrays inside one another around `inner`.
std::string nested_request(const std::string& cmd, const std::string& key, std::size_t levels,
                           const std::string& inner = "") {
  return R"({"cmd":")" + cmd + R"(","args":{"event":"deep",")" + key + R"(":)" + std::string(levels, '[') + inner +
         std::string(levels, ']') + "}}";
}

TEST_F(BridgeTest, DeepNestingIsRefusedBeforeAnyCopy) {
  const std::string refusal = "bridge request nested deeper than 128 levels";
  ASSERT_TRUE(call(R"({"cmd":"plugin:event|listen","args":{"event":"deep","handler":1}})").ok());
  struct Case {
    std::string request;
    bool refused;
  };
  const Case cases[] = {
      {nested_request("echo", "computerId", 100'000), true},
      {nested_request("plugin:event|emit", "payload", 60'000), true},
      {nested_request("plugin:event|emit", "payload", 127), true},  // 129 with the request and its arguments
      {nested_request("plugin:event|emit", "payload", 126), false},
      {nested_request("plugin:event|emit", "payload", 1, R"("]]]]\"[[[[")"), false},
  };
  for (const auto& [request, refused] : cases) {
    Outcome o = call(request);
    EXPECT_EQ(o.ok(), !refused) << request.substr(0, 80);
    if (refused) {
      EXPECT_EQ(o.error(), refusal);
    }
  }
  auto emitted = app_.emitted();
  ASSERT_EQ(emitted.size(), 2u);
  EXPECT_EQ(emitted[0].payload.dump(), std::string(126, '[') + std::string(126, ']'));
  EXPECT_EQ(emitted[1].payload, json::array({"]]]]\"[[[["}));
}

TEST(EventHub, EventsWithoutListenersAreLostAndANewPageStartsEmpty) {
  EventHub hub;
  EXPECT_FALSE(hub.delivery_script("marn://runner-log", "{}"));
  int id = hub.listen("marn://runner-log", 3);
  EXPECT_TRUE(hub.delivery_script("marn://runner-log", "{}"));
  EXPECT_FALSE(hub.delivery_script("marn://login", "{}"));
  hub.unlisten("marn://runner-log", id + 1);
  EXPECT_TRUE(hub.delivery_script("marn://runner-log", "{}"));
  hub.clear();
  EXPECT_FALSE(hub.delivery_script("marn://runner-log", "{}"));
}

}  // namespace
}  // namespace marn
