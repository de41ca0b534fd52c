#pragma once
// The runner commands besides the image build: engine state, starting, resuming, listing and
// removing a computer's runner container.

#include <string>

#include "runner/engine.h"
#include "runner/failure.h"
#include "base/result.h"
#include "runner/settings.h"
#include "base/command.h"

namespace marn::runner {

// The detected engine if its server answers; no_engine or engine_stopped otherwise.
Result<Engine, Failure> running_engine(const Settings& settings);

Outcome runner_status(const Settings& settings);
Outcome runner_start(const Settings& settings, App& app, const std::string& computer_id, const std::string& key,
                     const std::string& url);
Outcome runner_resume(const Settings& settings, const std::string& computer_id);
Outcome runner_remove(const Settings& settings, const std::string& computer_id);
Outcome runner_local(const Settings& settings);
Outcome runner_node_script(const Settings& settings, App& app);
Outcome runner_start_engine(const Settings& settings);
Outcome runner_install_engine();

}  // namespace marn::runner
