#include "LargeBuffers.h"

#include "MsgBox.h"
#include "VbText.h"

#include <exception>
#include <new>
#include <stdexcept>

namespace qc {

namespace {

// The size of the large allocation in progress (0: none), and the test's request.
std::size_t pendingBytes = 0;
bool failNext = false;

QString MegabytesText(std::size_t bytes)
{
    const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
    return Format(mb, mb < 1 ? QStringLiteral("0.00") : QStringLiteral("0.0"));
}

} // namespace

LargeAllocation::LargeAllocation(std::size_t bytes) : before_(pendingBytes), exceptions_(std::uncaught_exceptions())
{
    if (bytes < LargeAllocationBytes)
        return;
    pendingBytes = bytes;
    if (failNext) {
        failNext = false;
        throw std::bad_alloc(); // the size stays for the box; the destructor does not run
    }
}

LargeAllocation::~LargeAllocation()
{
    // Unwinding from a failure in the scope keeps the size for the box.
    if (std::uncaught_exceptions() == exceptions_)
        pendingBytes = before_;
}

bool WithMemory(const QString& what, const std::function<void()>& action, bool showBox)
{
    const std::size_t outer = pendingBytes;
    pendingBytes = 0;
    QString size;
    try {
        action();
        pendingBytes = outer;
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) { }
    if (pendingBytes > 0)
        size = QStringLiteral(" (") + MegabytesText(pendingBytes) + QStringLiteral(" MB)");
    pendingBytes = outer;
    if (showBox)
        ErrorBox(QStringLiteral("Not enough memory to ") + what + size + u'.');
    return false;
}

void FailNextLargeAllocation(bool fail) { failNext = fail; }

} // namespace qc
