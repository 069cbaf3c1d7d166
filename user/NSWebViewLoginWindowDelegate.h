#pragma once

#include <QString>

#include <cstdint>

// Receives what a web log-in page handed over: its text and the platform.
class NSWebViewLoginWindowDelegate {
public:
    virtual ~NSWebViewLoginWindowDelegate() = default;
    virtual void urlLoginInfo(const QString& text, std::uint64_t platform) = 0;
};
