#pragma once

#include <string>

namespace DC {

// Thrown by value by the file and text helpers: the subject is the file path
// or the operation that failed.
class Exception {
public:
    Exception(std::string subject, const char* message);
    // The message becomes the single character `code`.
    Exception(const char* subject, int code);
    virtual ~Exception();

    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;

    const std::string& subject() const { return subject_; }
    const std::string& message() const { return message_; }

private:
    std::string subject_;
    std::string message_;
};

} // namespace DC
