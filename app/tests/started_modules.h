#pragma once
// The module steps the program's run started, in order: this test program
// runs inside that run (main.cpp), as the program's window does.
#include <string>
#include <vector>

namespace tavrel::apptest {

const std::vector<std::string>& StartedModules();

}  // namespace tavrel::apptest
