#pragma once
// Dispatch of the page's calls: the platform operations the window may use, then the program's
// own commands by exact name, with their arguments checked before the body runs.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command.h"
#include "shell/events.h"
#include "shell/runtime.h"

namespace marn {

class Bridge {
 public:
  using Reply = std::function<void(const Outcome&)>;
  // Opens an address with the system's URL opener; answers an error text on failure.
  using UrlOpener = std::function<std::optional<std::string>(const std::string& url)>;

  Bridge(std::vector<Command> commands, EventHub& events, Runtime& runtime, App& app, UrlOpener open_url);

  // Called on the GUI thread with the page's request `{"cmd": name, "args": {...}}`.
  // `reply` runs exactly once, on the GUI thread.
  void call(std::string_view request, Reply reply);

  // The answer text the page's bridge script reads: `{"ok": true, "value": …}` or `{"ok": false, "error": …}`.
  static std::string envelope(const Outcome& outcome);

 private:
  std::optional<Outcome> call_platform(const std::string& name, const json& args);

  std::map<std::string, Command, std::less<>> commands_;
  EventHub& events_;
  Runtime& runtime_;
  App& app_;
  UrlOpener open_url_;
};

}  // namespace marn
