/*
 * Computes lower-case hex MD5 digests of text and request signatures built from them.
 */
#include "user/MyExtensions.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace MyExtensions {

QString md5(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // Cuts at the first zero byte, so "abc", a zero and "def" digest exactly like "abc".
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex());
}

QString URL_Sign(const QString& text, const QString& key)
{
    return md5(text + key);
}

} // namespace MyExtensions
