/*
 * Builds the exception's two strings, turning a null message or subject into an empty string.
 */
#include "exif/Exception.h"

#include <utility>

namespace DC {

Exception::Exception(std::string subject, const char* message)
    : subject_(std::move(subject)), message_(message ? message : "")
{
}

Exception::Exception(const char* subject, int code)
    : subject_(subject ? subject : ""), message_(1, static_cast<char>(code))
{
}

Exception::~Exception() = default;

} // namespace DC
