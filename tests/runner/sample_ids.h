#pragma once
// A computer id and a runner key of the right forms, shared by the runner's tests.

#include <string>

namespace marn::runner {

inline const std::string good_id = "pc_Abc123-_xyzXYZ098765";
inline const std::string good_key = "mrn_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789-_abcde";

}  // namespace marn::runner
