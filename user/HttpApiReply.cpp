/*
 * Turns an account-server reply body into one of four kinds and, for a failure, into the text
 * shown to the user. fromData parses the body as a JSON object and calls it a success only when
 * "result" reads as the integer 1. message maps each kind to a text, preferring the server's
 * non-empty "errMsg" on failure. text and flag read other members of the stored object and give
 * the empty text or false when the body was not an object.
 */
#include "user/HttpApiReply.h"

#include "platform/Bundle.h"
#include "user/JsonReader.h"
#include "user/TextValue.h"

namespace {

// `out` is assigned only on success, so a NotJson reply keeps a null json_ and text and flag then
// see no object.
bool parseObject(const QByteArray& bytes, Json::Value& out)
{
    Json::Value value;
    if (!JsonReader::parse(bytes, value))
        return false;
    if (!value.isObject())
        return false;  // only an object can hold "result"
    out = std::move(value);
    return true;
}

// Booleans become "1" or "0", and doubles get 17 significant digits so they round-trip; arrays,
// objects and null give the empty text.
QString scalarText(const Json::Value& value)
{
    if (value.isString())
        return QString::fromStdString(value.asString());
    if (value.isBool())
        return value.asBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (value.isIntegral())
        return QString::fromStdString(value.asString());
    if (value.isDouble())
        return QString::number(value.asDouble(), 'g', 17);
    return {};
}

// The integer value of "result": numbers truncated, true as 1, texts by
// their leading digits ("1" is 1).
std::int64_t integerOf(const Json::Value& value)
{
    if (value.isBool())
        return value.asBool() ? 1 : 0;
    // An unsigned value beyond the int64 range yields -1, so it can never equal 1 and pass for
    // success.
    if (value.isIntegral())
        return value.isUInt64() && !value.isInt64() ? -1 : value.asInt64();
    if (value.isDouble()) {
        const double d = value.asDouble();
        // Doubles outside ±1e18 give 0 instead of an undefined cast; inside, they truncate, so 1.9
        // becomes 1 and counts as success.
        return d >= -1e18 && d <= 1e18 ? static_cast<std::int64_t>(d) : 0;
    }
    if (value.isString())
        return TextValue::integerValue(QString::fromStdString(value.asString()));
    return 0;
}

} // namespace

HttpApiReply HttpApiReply::fromData(const std::optional<QByteArray>& data)
{
    HttpApiReply reply;
    // With no body at all the reply stays NoData, which message turns into the network-failure
    // text.
    if (!data)
        return reply;
    if (!parseObject(*data, reply.json_)) {
        reply.kind_ = Kind::NotJson;
        return reply;
    }
    const Json::Value& root = reply.json_;
    // A missing "result" is null, which integerOf reads as 0, so the reply is a Failure.
    reply.kind_ = integerOf(root["result"]) == 1 ? Kind::Success : Kind::Failure;
    return reply;
}

QString HttpApiReply::message(const QString& table) const
{
    switch (kind_) {
    case Kind::NoData:
        return networkFailureMessage();
    case Kind::NotJson:
        return parseFailureMessage();
    case Kind::Success:
        return {};
    case Kind::Failure:
        break;
    }
    // Only Failure gets here; an "errMsg" that is a number or an empty string falls through to the
    // unknown-error text.
    const Json::Value& errMsg = json_["errMsg"];
    if (errMsg.isString() && !errMsg.asString().empty())
        return QString::fromStdString(errMsg.asString());
    return unknownErrorMessage(table);
}

QString HttpApiReply::text(const char* name) const
{
    return json_.isObject() ? scalarText(json_[name]) : QString();
}

bool HttpApiReply::flag(const char* name) const
{
    if (!json_.isObject())
        return false;
    const Json::Value& value = json_[name];
    // Texts go through TextValue::boolValue; every other type is true when its integer reading is
    // non-zero.
    if (value.isString())
        return TextValue::boolValue(QString::fromStdString(value.asString()));
    return integerOf(value) != 0;
}

QString HttpApiReply::networkFailureMessage()
{
    return QStringLiteral("您的网络无法访问，请检查网络！");
}

QString HttpApiReply::parseFailureMessage()
{
    return QStringLiteral("数据解析失败");
}

QString HttpApiReply::unknownErrorMessage(const QString& table)
{
    const QString text = Bundle::main().localizedString(QStringLiteral("unknownError"), table);
    if (!text.isEmpty())
        return text;
    // Any table other than "CN" gets the English fallback.
    return table == QLatin1String("CN") ? QStringLiteral("未知错误") : QStringLiteral("Unknown error.");
}
