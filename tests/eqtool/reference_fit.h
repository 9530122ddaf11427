// The automatic fit written as the plain nested loops, every trial
// recomputed in full (section design, grid response, display curve, the
// best section again and eqTotal). Slow on purpose: it is the yardstick
// that the fit engine must match bit for bit, in the tests and the benchmark.
#pragma once

#include <functional>

#include "eqtool/eqcore/eqmodel.h"

namespace eqref {

// Fits sections model.autoTuneIndex..25 at model.fitSpeed. afterTrial is
// called after every trial (where the window processes its messages);
// returning false stops the run there, as a stop request does.
// Returns false when stopped.
bool ReferenceRunAutoTune(eqcore::EqModel& model, const std::function<bool()>& afterTrial = {});

}  // namespace eqref
