#pragma once
// The page's event subscriptions. Lives on the GUI thread only: subscriptions arrive there
// through the bridge, and emitted events are handed there before delivery.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace marn {

class EventHub {
 public:
  // `handler` is the page's callback id; the answer is the listener id the page unsubscribes with.
  int listen(const std::string& event, int handler);
  void unlisten(const std::string& event, int listener);
  // A new page starts without subscriptions.
  void clear();

  // One script that hands the serialised payload to every listener of `event`,
  // or nullopt when nobody listens (the event is then lost).
  std::optional<std::string> delivery_script(const std::string& event, const std::string& payload_json) const;

 private:
  struct Listener {
    int id;
    int handler;
  };
  std::map<std::string, std::vector<Listener>, std::less<>> listeners_;
  int next_id_ = 1;
};

}  // namespace marn
