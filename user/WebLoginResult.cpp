/*
 * Parses the text a web log-in page returns into a JSON object and reads its members as optional
 * text, with a three-way reading of the "result" member.
 */
#include "user/WebLoginResult.h"

#include "user/JsonReader.h"

namespace {

std::optional<Json::Value> parseObject(const QString& text)
{
    Json::Value root;
    if (text.isEmpty() || !JsonReader::parse(text.toUtf8(), root) || !root.isObject())
        return std::nullopt;
    return root;
}

} // namespace

std::optional<WebLoginResult> WebLoginResult::parse(const QString& text)
{
    // Empty text, malformed JSON and a root that is not an object, such as an array, all yield
    // nothing.
    const std::optional<Json::Value> root = parseObject(text);
    if (!root)
        return std::nullopt;
    WebLoginResult parsed;
    parsed.root_ = *root;
    const Json::Value& result = parsed.root_["result"];
    // A string, array or object result counts as false; only null or absent leaves result_ unset.
    if (result.isBool())
        parsed.result_ = result.asBool();
    else if (result.isNumeric())
        parsed.result_ = result.asDouble() != 0;
    else if (!result.isNull())
        parsed.result_ = false;
    return parsed;
}

bool WebLoginResult::has(const char* name) const
{
    return root_.isMember(name);
}

std::optional<QString> WebLoginResult::member(const char* name) const
{
    const Json::Value& value = root_[name];
    if (value.isString())
        return QString::fromStdString(value.asString());
    // Integers are written in decimal; the signed path covers all negatives, the unsigned one only
    // values above the int64 range.
    if (value.isIntegral())
        return QString::fromStdString(value.isInt64() ? std::to_string(value.asInt64())
                                                      : std::to_string(value.asUInt64()));
    if (value.isBool() || value.isDouble())
        return QString::fromStdString(value.asString());
    return std::nullopt;
}
