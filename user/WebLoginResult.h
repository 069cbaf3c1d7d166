#pragma once

#include <QString>

#include <json/value.h>

#include <optional>

// The JSON text a web log-in page hands over.
class WebLoginResult {
public:
    // Nothing for an empty text or one that is not a JSON object.
    static std::optional<WebLoginResult> parse(const QString& text);

    // Member "result": absent, or whether it is true (a true boolean or a
    // non-zero number).
    std::optional<bool> result() const { return result_; }
    // A member as text (strings as they are, numbers written out); absent
    // when missing or not a scalar.
    std::optional<QString> member(const char* name) const;
    bool has(const char* name) const;

private:
    WebLoginResult() = default;

    std::optional<bool> result_;
    Json::Value root_;
};
