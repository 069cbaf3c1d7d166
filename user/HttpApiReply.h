#pragma once

#include "platform/UrlSession.h"

#include <json/value.h>

#include <QString>

// One account-server reply read as JSON. A failure always carries a
// non-empty message, so no failed reply can pass for success.
class HttpApiReply {
public:
    enum class Kind { NoData, NotJson, Success, Failure };

    static HttpApiReply fromData(const std::optional<QByteArray>& data);

    Kind kind() const { return kind_; }
    bool succeeded() const { return kind_ == Kind::Success; }
    // The top-level object (null unless the body was a JSON object).
    const Json::Value& json() const { return json_; }
    // Empty on success, else the text to show the user; `table` names the
    // localisation table ("CN" or "GB").
    QString message(const QString& table) const;
    // Member `name` as text; the empty text when absent or not a scalar.
    QString text(const char* name) const;
    bool flag(const char* name) const;

    static QString networkFailureMessage();
    static QString parseFailureMessage();
    // The localised "unknownError", or a built-in text when the table lacks it.
    static QString unknownErrorMessage(const QString& table);

private:
    Kind kind_ = Kind::NoData;
    Json::Value json_;
};
