#pragma once

#include <optional>
#include <string>

namespace engine {

// A program's full path: as given when it holds a '/', otherwise the first
// executable file of that name in PATH (empty entries, the current folder,
// are skipped). Nullopt when there is none.
std::optional<std::string> findProgram(const std::string& program);

} // namespace engine
