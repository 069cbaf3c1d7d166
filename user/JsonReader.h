#pragma once

#include <json/value.h>

#include <QByteArray>

// Every JSON text the application reads goes through here. The parser throws
// on some hostile input (nesting deeper than its stack limit, for one); that
// must end as a parse failure, never as an uncaught exception.
class JsonReader {
public:
    // False, leaving `out` untouched, when the bytes are not one JSON value.
    static bool parse(const QByteArray& bytes, Json::Value& out);
};
