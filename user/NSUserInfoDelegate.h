#pragma once

#include <QString>

#include <cstdint>

// Told of every log-in and log-out of the session (on the GUI thread).
class NSUserInfoDelegate {
public:
    virtual ~NSUserInfoDelegate() = default;
    virtual void LoginMessage(const QString& nickname, bool isvip, std::int64_t platform) = 0;
};
