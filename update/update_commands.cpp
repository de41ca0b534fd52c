/*
 * Connects the two update commands to Updater through a shared Pending: the check puts its result
 * there and the install takes it out, so an install needs an earlier check that found something.
 */
#include "update/update_commands.h"

namespace marn::update {

namespace {

json info_json(const UpdateInfo& info) {
  return json{{"version", info.version}, {"notes", info.notes ? json(*info.notes) : json(nullptr)}};
}

Outcome check(Pending& pending, Updater& updater, App& app) {
  auto found = updater.check(app.stop_token());
  if (!found) return fail(json(found.error()));
  // The answer is built before the next line moves the found update away.
  json answer = *found ? info_json((*found)->info) : json(nullptr);
  if (auto stored = pending.put(std::move(*found)); !stored) return fail(json(stored.error()));
  return answer;
}

Outcome install(Pending& pending, Updater& updater, const Restart& restart, App& app) {
  auto taken = pending.take();
  if (!taken) return fail(json(taken.error()));
  // Also reached after a check that found nothing newer, since that stores an empty result.
  if (!*taken) return fail(json(nothing_waiting));
  if (auto installed = updater.install(**taken, app.stop_token()); !installed) return fail(json(installed.error()));
  restart(updater.program());
  return json(nullptr);
}

}  // namespace

// The handlers hold references to `pending` and `updater`, so both must outlive the returned
// commands.
std::vector<Command> update_commands(Pending& pending, Updater& updater, Restart restart) {
  return {
      {"update_check",
       {},
       RunsOn::async,
       [&pending, &updater](const Args&, App& app) { return check(pending, updater, app); }},
      {"update_install",
       {},
       RunsOn::async,
       [&pending, &updater, restart = std::move(restart)](const Args&, App& app) {
         return install(pending, updater, restart, app);
       }},
  };
}

}  // namespace marn::update
