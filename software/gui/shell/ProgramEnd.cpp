/*
 * EndProgram calls the stored test handler when one is set, otherwise stops the Qt event loop.
 */
#include "ProgramEnd.h"

#include <QCoreApplication>

#include <utility>

namespace {
std::function<void()>& Handler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

void EndProgram()
{
    if (Handler())
        Handler()();
    else
        QCoreApplication::quit();
}

void SetProgramEndForTesting(std::function<void()> handler) { Handler() = std::move(handler); }
