/*
 * Checks the page's JSON requests step by step and sends each one to one of two places. Names
 * starting with `plugin:` are answered on the spot by call_platform; the others are looked up in
 * the command table and handed to the runtime together with the reply. Each path through call
 * either replies itself or hands `reply` over, never both. envelope turns an outcome into the text
 * for the page.
 */
#include "shell/bridge.h"

#include "shell/policy.h"
#include "base/settings.h"

namespace marn {

namespace {

std::string bad_argument(std::string_view key, std::string_view command, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(why);
}

// Reads a required argument of the given JSON type, or says which one is wrong.
template <typename T>
Result<T> argument(const json& args, std::string_view key, std::string_view command) {
  auto it = args.find(key);
  if (it == args.end()) return fail(bad_argument(key, command, "missing required key"));
  bool fits = false;
  if constexpr (std::is_same_v<T, std::string>) {
    fits = it->is_string();
  } else {
    // A number written as 3.0 is a float to the JSON library and is refused here.
    fits = it->is_number_integer();
  }
  if (!fits) {
    return fail(bad_argument(key, command, std::is_same_v<T, std::string> ? "expected a text" : "expected an integer"));
  }
  return it->template get<T>();
}

}  // namespace

Bridge::Bridge(std::vector<Command> commands, EventHub& events, Runtime& runtime, App& app, UrlOpener open_url)
    : events_(events), runtime_(runtime), app_(app), open_url_(std::move(open_url)) {
  for (auto& c : commands) {
    // The name is copied first because `c`, which holds it, is moved in the same call. Of two
    // commands with the same name, emplace keeps the first.
    std::string name = c.name;
    commands_.emplace(std::move(name), std::move(c));
  }
}

std::string Bridge::envelope(const Outcome& outcome) {
  json answer = json::object();
  answer["ok"] = outcome.ok();
  answer[outcome.ok() ? "value" : "error"] = outcome.ok() ? *outcome : outcome.error();
  return to_text(answer);
}

void Bridge::call(std::string_view request, Reply reply) {
  // Measured on the raw text, so a request nested too deeply is refused before a tree is built
  // from it.
  if (nested_deeper_than(request, max_json_depth)) {
    reply(fail("bridge request nested deeper than " + std::to_string(max_json_depth) + " levels"));
    return;
  }
  json parsed = json::parse(request, nullptr, false);
  // Parsing with exceptions off marks bad JSON as discarded instead of throwing. The order of the
  // tests matters: `cmd` may be looked up only once the value is known to be an object.
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    reply(fail("malformed bridge request"));
    return;
  }
  const std::string name = parsed["cmd"].get<std::string>();
  static const json no_args = json::object();
  auto given = parsed.find("args");
  // A request without `args` counts as having an empty object, while an explicit null is found and
  // refused below. `args` refers into `parsed` or to the static object, so nothing is copied.
  const json& args = given != parsed.end() ? *given : no_args;
  if (!args.is_object()) {
    reply(fail("invalid args for command `" + name + "`: expected an object"));
    return;
  }

  // Decided before the table is searched, so a table command with this prefix would never be
  // reached.
  if (name.starts_with("plugin:")) {
    reply(call_platform(name, args));
    return;
  }

  auto it = commands_.find(name);
  if (it == commands_.end()) {
    reply(fail("command " + name + " not found"));
    return;
  }
  const Command& command = it->second;
  Args texts;
  // Only the declared keys are passed on; extra ones in the request are ignored.
  for (const std::string& key : command.args) {
    auto value = argument<std::string>(args, key, name);
    if (!value) {
      reply(fail(value.error()));
      return;
    }
    texts.emplace(key, std::move(*value));
  }
  // The task may run after this call has returned, so it owns `texts`. It refers to the command
  // inside `commands_`, which is not changed after construction, and to the app; both must
  // therefore outlive every task still running.
  runtime_.run(
      command.runs_on, [&command, texts = std::move(texts), &app = app_] { return run_command(command, texts, app); },
      std::move(reply));
}

// The window's rights: event subscription, the URL opener within its limit, and
// read-only facts about the application. Every other platform operation is refused.
Outcome Bridge::call_platform(const std::string& name, const json& args) {
  if (name == "plugin:event|listen") {
    auto event = argument<std::string>(args, "event", name);
    if (!event) return fail(event.error());
    auto handler = argument<int>(args, "handler", name);
    if (!handler) return fail(handler.error());
    return events_.listen(*event, *handler);
  }
  if (name == "plugin:event|unlisten") {
    auto event = argument<std::string>(args, "event", name);
    if (!event) return fail(event.error());
    auto id = argument<int>(args, "eventId", name);
    if (!id) return fail(id.error());
    events_.unlisten(*event, *id);
    return {};
  }
  if (name == "plugin:event|emit" || name == "plugin:event|emit_to") {
    // There is one window, so a target always means it.
    auto event = argument<std::string>(args, "event", name);
    if (!event) return fail(event.error());
    // The `contains` test is needed because `[]` on a const JSON object must not be used with a
    // missing key. Listeners get null when there is no payload.
    app_.emit(*event, args.contains("payload") ? args["payload"] : json(nullptr));
    return {};
  }
  if (name == "plugin:opener|open_url") {
    auto url = argument<std::string>(args, "url", name);
    if (!url) return fail(url.error());
    // The limit is checked before the opener is called, so a refused address never reaches the
    // system.
    if (!url_allowed(*url, settings::cloud_url)) return fail("opening " + *url + " is not allowed");
    auto opened = open_url_(*url);
    if (!opened) return fail(opened.error());
    return {};
  }
  if (name == "plugin:app|name") return json(settings::product_name);
  if (name == "plugin:app|version") return json(settings::version);
  if (name == "plugin:app|identifier") return json(settings::app_id);
  return fail("command " + name + " not allowed");
}

}  // namespace marn
