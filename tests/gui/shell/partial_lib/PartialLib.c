/* A stand-in instrument library for the binding's tests: it exports only a few functions of the
 * call contract, with answers the tests recognise, so that every other function is missing. */
#include <QuiloAppDLL.h>
#include <string.h>

#define PARTIAL_API __attribute__((visibility("default")))

/* A status no real call returns for module 0: shows that this library answered. */
PARTIAL_API int32_t Quilo16ExitSystem(int16_t ModNum) { return 1000 + ModNum; }

PARTIAL_API uint32_t APP32_SetBit(uint16_t bit, uint32_t Value) { return bit < 32 ? Value | (1u << bit) : Value; }

PARTIAL_API int32_t Quilo16ReadMSGFile(char* ReturnMsgStr)
{
    static const char text[] = "partial library log";
    if (!ReturnMsgStr)
        return QUILO16_E_ARGUMENT;
    memcpy(ReturnMsgStr, text, sizeof text);
    return (int32_t)(sizeof text - 1);
}
