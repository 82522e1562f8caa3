#pragma once
// The status the run ends with, which any floor may set on a failure found during the run. It
// belongs to the current engine (engine.h: run state): a new engine starts at 0.

namespace ls {

// Makes the run end with `status` (non-zero: a failure found during the run, such as a report that
// cannot be written) once the frame loop returns.
void setExitStatus(int status);
int exitStatus();

}  // namespace ls
