/*
 * Carries out the runner commands by running the engine's program once or more per call, with no
 * state kept here: the containers themselves are the record. Commands that take a computer id
 * check it before anything is run, and those that need an engine get it from running_engine, which
 * probes afresh. A container is tied to its computer by its name and by a label, both set in
 * runner_start. The name is what resuming and removing use; listing filters by the label and reads
 * the id from the name.
 */
#include "runner/lifecycle.h"

#include "base/text.h"
#include "runner/forms.h"
#include "runner/stage.h"

namespace marn::runner {

namespace {

// Start, resume and remove must agree on this name, and parse_local recognises containers by the
// same "marn-runner-" prefix. Changing one without the other empties the listing.
std::string container_name(const std::string& computer_id) { return "marn-runner-" + computer_id; }

Result<Output, RunFailure> engine_run(const Engine& engine, std::vector<std::string> args, Duration limit,
                                      const std::stop_token& stop) {
  Process process = engine_command(engine.path);
  process.args = std::move(args);
  return run(process, limit, stop);
}

// The answer of a "run" or "start" of a container. The engine's error text is passed on without
// the runner key, should the engine have echoed it; an engine that did not start or finish is a
// "timeout".
Outcome started(const Result<Output, RunFailure>& output, const std::string& key = "") {
  if (!output) {
    const RunFailure& why = output.error();
    return failed({"start_failed", why.code == RunFailure::Code::not_read ? why.reason : "timeout"});
  }
  if (output->success()) return {};
  // The key is replaced before the text is cut to 600 characters. In the other order a key lying
  // across the cut would no longer match and its first part would remain. Resuming passes no key,
  // so its text is taken as it is.
  std::string reason =
      key.empty() ? output->err : replace_all(output->err, key, std::string(runner_key_prefix) + "\u2026");
  return failed({"start_failed", cut_chars(trim(reason), 600)});
}

}  // namespace

Result<Engine, Failure> running_engine(const Settings& settings) {
  auto detection = detect(settings.fallbacks, settings.probe, settings.stop);
  if (!detection) return fail(Failure{"no_engine", ""});
  if (!detection->version) return fail(Failure{"engine_stopped", ""});
  return detection->engine;
}

Outcome runner_status(const Settings& settings) {
  return engine_status(detect(settings.fallbacks, settings.probe, settings.stop));
}

Outcome runner_start(const Settings& settings, App& app, const std::string& computer_id, const std::string& key,
                     const std::string& url) {
  if (!valid_computer_id(computer_id) || !valid_runner_key(key)) return failed({"invalid_input", ""});
  auto engine = running_engine(settings);
  if (!engine) return failed(engine.error());
  // The engine must be known first, since Docker and Podman name the host machine differently.
  auto inside_url = container_url(url, engine->kind == Kind::podman, settings.cloud_url);
  if (!inside_url) return failed(inside_url.error());
  auto staged = stage_runner(app.resource_dir(), settings.cache_dir);
  if (!staged) return failed(staged.error());
  // Checked before the old container is removed, so a start refused for lack of an image leaves
  // that container as it was.
  if (!image_exists(*engine, staged->tag, settings.probe, settings.stop)) return failed({"no_image", ""});

  std::string name = container_name(computer_id);
  (void)engine_run(*engine, {"rm", "-f", name}, settings.command, settings.stop);  // normally there is none

  Process run_container = engine_command(engine->path);
  run_container.args = {"run",       "-d",
                        "--name",    name,
                        "--restart", "unless-stopped",
                        "--label",   settings.app_id + ".computer=" + computer_id,
                        "--label",   "com.centurylinklabs.watchtower.enable=false"};
  // Docker on Linux does not define host.docker.internal by itself; this maps it to the host. The
  // test uses the page's `url`, as `inside_url` no longer holds the loopback name.
  if (engine->kind == Kind::docker && is_local(url)) {
    run_container.args.emplace_back("--add-host=host.docker.internal:host-gateway");
  }
  // The tag must stay last: the engine would take anything after it as the container's command.
  // The named volume outlives "rm -f", so /work is still there after a new start.
  run_container.args.insert(run_container.args.end(), {"-e", "MARN_URL=" + *inside_url, "-e", "MARN_RUNNER_TOKEN", "-v",
                                                       "marn-work-" + computer_id + ":/work", staged->tag});
  // A bare "-e MARN_RUNNER_TOKEN" copies the key from the engine program's environment, so the
  // key never appears in a process list.
  run_container.env["MARN_RUNNER_TOKEN"] = key;
  return started(run(run_container, settings.command, settings.stop), key);
}

Outcome runner_resume(const Settings& settings, const std::string& computer_id) {
  if (!valid_computer_id(computer_id)) return failed({"invalid_input", ""});
  auto engine = running_engine(settings);
  if (!engine) return failed(engine.error());
  // "start" reuses the arguments and environment the container was created with, so neither key
  // nor URL is needed. If there is no such container, the engine's message comes back as
  // start_failed.
  return started(engine_run(*engine, {"start", container_name(computer_id)}, settings.command, settings.stop));
}

Outcome runner_remove(const Settings& settings, const std::string& computer_id) {
  if (!valid_computer_id(computer_id)) return failed({"invalid_input", ""});
  auto engine = running_engine(settings);
  if (!engine) return false;  // no engine, no container
  auto output = engine_run(*engine, {"rm", "-f", container_name(computer_id)}, settings.command, settings.stop);
  // An engine that could not be run, ran out of time or reported an error gives false rather than
  // a failure.
  return output && output->success();
}

// Answers an empty list, not an error, when there is no running engine or the query does not
// complete.
Outcome runner_local(const Settings& settings) {
  json entries = json::array();
  auto engine = running_engine(settings);
  if (!engine) return entries;
  // "-a" includes stopped containers. The label filter names no value, so it matches every
  // computer of this app_id, and the tab in the format is what parse_local splits at.
  auto output = engine_run(
      *engine, {"ps", "-a", "--filter", "label=" + settings.app_id + ".computer", "--format", "{{.Names}}\t{{.State}}"},
      settings.probe, settings.stop);
  if (!output) return entries;
  for (auto& [id, state] : parse_local(output->out)) entries.push_back(json::array({id, state}));
  return entries;
}

Outcome runner_node_script(const Settings& settings, App& app) {
  auto staged = stage_runner(app.resource_dir(), settings.cache_dir);
  if (!staged) return failed(staged.error());
  // Needs no engine, only the staged folder. A Linux path may hold any bytes while JSON text must
  // be UTF-8, hence the conversion.
  return lossy_utf8((staged->build_dir / "runner.mjs").string());
}

Outcome runner_start_engine(const Settings& settings) {
  auto engine = running_engine(settings);
  // Nothing is started here: a stopped engine is turned into start_manually, a missing one stays
  // no_engine, and a running one counts as success.
  if (!engine && engine.error().code == "engine_stopped") return failed({"start_manually", ""});
  if (!engine) return failed(engine.error());
  return {};
}

Outcome runner_install_engine() { return failed({"no_installer", ""}); }

}  // namespace marn::runner
