#include "platform/core/exit_status.h"

namespace ls {

namespace {
int gExitStatus = 0;
}  // namespace

void setExitStatus(int status) {
    gExitStatus = status;
}

int exitStatus() {
    return gExitStatus;
}

}  // namespace ls
