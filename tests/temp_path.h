#pragma once
// A path in the temporary folder that no other test process uses: the suites of several
// checkouts, or ctest -j, may run at once on one machine.
#include <unistd.h>

#include <filesystem>
#include <string>

namespace vd::tests {

inline std::filesystem::path temp_path(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("vardenhal-" + std::to_string(::getpid()) + "-" + name);
}

}  // namespace vd::tests
