// The end of the program after File/Exit has closed its windows and released the modules: the
// event loop stops and main returns. Tests put a recording handler in its place so that the test
// process goes on.
#pragma once
#include <functional>

// Ends the program (QCoreApplication::quit, or the test's handler).
void EndProgram();

// Tests: the handler EndProgram calls instead of quitting; an empty function restores quitting.
void SetProgramEndForTesting(std::function<void()> handler);
