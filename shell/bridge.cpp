#include "shell/bridge.h"

#include "shell/policy.h"
#include "shell/settings.h"

namespace marn {

namespace {

std::string bad_argument(std::string_view key, std::string_view command, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(why);
}

// Reads a required argument of the given JSON type, or says which one is wrong.
template <typename T>
std::optional<T> argument(const json& args, std::string_view key, std::string_view command, std::string& error) {
  auto it = args.find(key);
  if (it == args.end()) {
    error = bad_argument(key, command, "missing required key");
    return std::nullopt;
  }
  bool fits = false;
  if constexpr (std::is_same_v<T, std::string>) fits = it->is_string();
  else fits = it->is_number_integer();
  if (!fits) {
    error = bad_argument(key, command, std::is_same_v<T, std::string> ? "expected a text" : "expected an integer");
    return std::nullopt;
  }
  return it->template get<T>();
}

}  // namespace

Bridge::Bridge(std::vector<Command> commands, EventHub& events, Runtime& runtime, App& app, UrlOpener open_url)
    : events_(events), runtime_(runtime), app_(app), open_url_(std::move(open_url)) {
  for (auto& c : commands) {
    std::string name = c.name;
    commands_.emplace(std::move(name), std::move(c));
  }
}

std::string Bridge::envelope(const Outcome& outcome) {
  json answer = json::object();
  answer["ok"] = outcome.ok;
  answer[outcome.ok ? "value" : "error"] = outcome.value;
  return answer.dump();
}

void Bridge::call(std::string_view request, Reply reply) {
  if (nested_deeper_than(request, max_json_depth)) {
    reply(Outcome::error("bridge request nested deeper than " + std::to_string(max_json_depth) + " levels"));
    return;
  }
  json parsed = json::parse(request, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    reply(Outcome::error("malformed bridge request"));
    return;
  }
  const std::string name = parsed["cmd"].get<std::string>();
  const json args = parsed.contains("args") ? parsed["args"] : json::object();
  if (!args.is_object()) {
    reply(Outcome::error("invalid args for command `" + name + "`: expected an object"));
    return;
  }

  if (name.starts_with("plugin:")) {
    auto outcome = call_platform(name, args);
    reply(outcome ? *outcome : Outcome::error("command " + name + " not allowed"));
    return;
  }

  auto it = commands_.find(name);
  if (it == commands_.end()) {
    reply(Outcome::error("command " + name + " not found"));
    return;
  }
  const Command& command = it->second;
  Args texts;
  for (const std::string& key : command.args) {
    std::string error;
    auto value = argument<std::string>(args, key, name, error);
    if (!value) {
      reply(Outcome::error(error));
      return;
    }
    texts.emplace(key, std::move(*value));
  }
  runtime_.run(
      command.runs_on, [&command, texts = std::move(texts), &app = app_] { return command.run(texts, app); },
      std::move(reply));
}

// The window's rights: event subscription, the URL opener within its limit, and
// read-only facts about the application. Every other platform operation is refused.
std::optional<Outcome> Bridge::call_platform(const std::string& name, const json& args) {
  std::string error;
  if (name == "plugin:event|listen") {
    auto event = argument<std::string>(args, "event", name, error);
    auto handler = event ? argument<int>(args, "handler", name, error) : std::nullopt;
    if (!handler) return Outcome::error(error);
    return Outcome::success(events_.listen(*event, *handler));
  }
  if (name == "plugin:event|unlisten") {
    auto event = argument<std::string>(args, "event", name, error);
    auto id = event ? argument<int>(args, "eventId", name, error) : std::nullopt;
    if (!id) return Outcome::error(error);
    events_.unlisten(*event, *id);
    return Outcome::success();
  }
  if (name == "plugin:event|emit" || name == "plugin:event|emit_to") {
    // There is one window, so a target always means it.
    auto event = argument<std::string>(args, "event", name, error);
    if (!event) return Outcome::error(error);
    app_.emit(*event, args.contains("payload") ? args["payload"] : json(nullptr));
    return Outcome::success();
  }
  if (name == "plugin:opener|open_url") {
    auto url = argument<std::string>(args, "url", name, error);
    if (!url) return Outcome::error(error);
    if (!url_allowed(*url, settings::cloud_url)) return Outcome::error("opening " + *url + " is not allowed");
    if (auto failed = open_url_(*url)) return Outcome::error(*failed);
    return Outcome::success();
  }
  if (name == "plugin:app|name") return Outcome::success(settings::product_name);
  if (name == "plugin:app|version") return Outcome::success(settings::version);
  if (name == "plugin:app|identifier") return Outcome::success(settings::app_id);
  return std::nullopt;
}

}  // namespace marn
