#pragma once
// Shared by the download code and the transport it runs on (libcurl on the desktop, the browser's
// fetch in a page); not for other callers.

#include <string>

namespace ls {

// Whether `url` starts with http:// or https:// (any letter case).
bool isHttpAddress(const std::string& url);

}  // namespace ls
