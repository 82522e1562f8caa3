#pragma once
// Stand-in for the crash-report client: custom exceptions, recorded.

#include <string>

namespace ls::services::crashreport {

class CrashReport {
public:
    static void RecordCustomException(const std::string& name, const std::string& reason,
                                      const std::string& stackTrace);
};

}  // namespace ls::services::crashreport
