/*
 * Keeps the listeners of each event and writes the script that hands them a payload. Ids are
 * shared by all events and go on counting after clear, so an id from an earlier page matches no
 * new listener.
 */
#include "shell/events.h"

#include <algorithm>

#include "base/command.h"

namespace marn {

int EventHub::listen(const std::string& event, int handler) {
  int id = next_id_++;
  listeners_[event].push_back({id, handler});
  return id;
}

void EventHub::unlisten(const std::string& event, int listener) {
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  std::erase_if(it->second, [&](const Listener& l) { return l.id == listener; });
  // delivery_script takes an existing entry to mean that somebody listens, so an empty list must
  // go.
  if (it->second.empty()) listeners_.erase(it);
}

void EventHub::clear() { listeners_.clear(); }

std::optional<std::string> EventHub::delivery_script(const std::string& event, const std::string& payload_json) const {
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return std::nullopt;
  json targets = json::array();
  for (const Listener& l : it->second) targets.push_back({l.id, l.handler});
  // Yields targets such as [[1,7],[2,9]], pairs of id and handler. `payload_json` is inserted as
  // it stands and must already be serialised JSON. A page without `__MARN__` skips the call.
  return "window.__MARN__&&window.__MARN__.deliver(" + to_text(event) + "," + to_text(targets) + "," + payload_json + ")";
}

}  // namespace marn
