#pragma once
// The error of every runner command.

#include <string>

#include "base/command.h"

namespace marn::runner {

struct Failure {
  std::string code;    // a fixed machine code such as "no_engine"
  std::string detail;  // may be empty

  json to_json() const { return json{{"code", code}, {"detail", detail}}; }
};

inline Outcome failed(const Failure& failure) { return fail(failure.to_json()); }

}  // namespace marn::runner
