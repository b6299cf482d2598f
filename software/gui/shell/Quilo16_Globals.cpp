#include "Quilo16_Globals.h"

#include "FileNames.h"

#include <QtGlobal>
#include <memory>
#include <stdexcept>

void ReportIndexOutOfRange(const char* arrayName, std::int64_t index, std::size_t size)
{
    const std::string what = std::string(arrayName) + "(" + std::to_string(index) + "): index outside 0.." +
        std::to_string(static_cast<long long>(size) - 1);
    qCritical("%s", what.c_str());
    throw std::out_of_range(what);
}

Quilo16_Globals::Quilo16_Globals() : StartupFolder(CurrentFolder()) { }

void Quilo16_Globals::Reset()
{
    // Built on the heap: the state is too large to stand on the stack as a temporary.
    *this = *std::make_unique<Quilo16_Globals>();
}

Quilo16_Globals& G()
{
    static Quilo16_Globals globals;
    return globals;
}
