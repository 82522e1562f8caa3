#pragma once
// The status the process ends with, which any floor may set on a failure found during the run.

namespace ls {

// Makes the run end with `status` (non-zero: a failure found during the run, such as a report that
// cannot be written) once the frame loop returns.
void setExitStatus(int status);
int exitStatus();

}  // namespace ls
