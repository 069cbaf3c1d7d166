#include "app/SizeText.h"

namespace {

QString format(uint64_t size, double divisor, const char* unit)
{
    // The quotient is shown as single precision, as the list always showed it.
    const float quotient = static_cast<float>(static_cast<double>(size) / divisor);
    return QString::asprintf("%.02f %s", static_cast<double>(quotient), unit);
}

} // namespace

QString SizeText::byte(uint64_t size)
{
    if (size > 1000000000ULL)
        return format(size, 1e9, "GB");
    if (size > 1000000ULL)
        return format(size, 1e6, "MB");
    if (size > 1000ULL)
        return format(size, 1e3, "KB");
    return format(size, 1.0, "byte");
}
