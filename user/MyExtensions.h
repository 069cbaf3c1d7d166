#pragma once

#include <QString>

// Text digests used for passwords, the machine code and request signatures.
namespace MyExtensions {

// 32 lower-case hex digits of the MD5 of the text's UTF-8 bytes, up to the
// first zero byte (the digest has always been taken of the C string).
QString md5(const QString& text);

// Signature of a request: the digest of the text immediately followed by the key.
QString URL_Sign(const QString& text, const QString& key);

} // namespace MyExtensions
