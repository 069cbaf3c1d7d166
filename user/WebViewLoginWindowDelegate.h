#pragma once

#include <QString>

#include <cstdint>

// Receives what a web log-in page of the English log-in window handed over.
class WebViewLoginWindowDelegate {
public:
    virtual ~WebViewLoginWindowDelegate() = default;
    virtual void urlLoginInfo(const QString& text, std::uint64_t platform) = 0;
};
