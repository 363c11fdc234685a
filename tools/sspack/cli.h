// The sspack command line: build, init, list, verify, extract, settings, implode, explode, help.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sspack {

// Runs one command; returns the process exit code (0 success, 1 bad input, 2 usage). Progress
// goes to err only when errIsTerminal.
int RunSspack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              bool errIsTerminal = false);

}  // namespace sspack
