#include "user/JsonReader.h"

#include <json/reader.h>

#include <exception>
#include <memory>
#include <string>

bool JsonReader::parse(const QByteArray& bytes, Json::Value& out)
{
    try {
        Json::CharReaderBuilder builder;
        // One value and nothing after it but blanks: a success reply with an
        // error page behind it is not a success.
        builder["failIfExtra"] = true;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value value;
        std::string errors;
        if (!reader->parse(bytes.constData(), bytes.constData() + bytes.size(), &value, &errors))
            return false;
        out = std::move(value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
