#pragma once
// Dispatch of the page's calls: the platform operations the window may use, then the program's
// own commands by exact name, with their arguments checked before the body runs.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/command.h"
#include "base/result.h"
#include "shell/events.h"
#include "shell/runtime.h"

namespace marn {

class Bridge {
 public:
  using Reply = std::function<void(const Outcome&)>;
  // Opens an address with the system's URL opener, or says why it could not.
  using UrlOpener = std::function<Result<void>(const std::string& url)>;

  Bridge(std::vector<Command> commands, EventHub& events, Runtime& runtime, App& app, UrlOpener open_url);

  // Called on the GUI thread with the page's request `{"cmd": name, "args": {...}}`.
  // `reply` runs exactly once, on the GUI thread (never after the runtime has shut down).
  void call(std::string_view request, Reply reply);

  // The answer text the page's bridge script reads: `{"ok": true, "value": …}` or `{"ok": false, "error": …}`.
  static std::string envelope(const Outcome& outcome);

 private:
  Outcome call_platform(const std::string& name, const json& args);

  std::map<std::string, Command, std::less<>> commands_;
  EventHub& events_;
  Runtime& runtime_;
  App& app_;
  UrlOpener open_url_;
};

}  // namespace marn
