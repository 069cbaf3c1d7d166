/*
 * Serves application resources from one root folder. resourceData and propertyList read and parse
 * "<root>/<name>.<type>" on every call. infoValue and localizedString go through table, which
 * reads and parses each file name once and keeps the result in tables_ under mutex_. A
 * process-wide instance is built lazily in a function-local slot with its own mutex, and
 * replaceMain swaps it.
 */
#include "platform/Bundle.h"

#include "platform/PropertyListReader.h"
#include "platform/StringsTableReader.h"

#include <QFile>

namespace {

std::unique_ptr<Bundle>& mainSlot()
{
    static std::unique_ptr<Bundle> slot;
    return slot;
}

std::mutex& mainMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

Bundle::Bundle(const QString& root)
    : root_(root)
{
}

Bundle& Bundle::main()
{
    std::lock_guard lock(mainMutex());
    auto& slot = mainSlot();
    // Built on first use with the default root; after replaceMain(nullptr) the next call builds a
    // fresh one.
    if (!slot)
        slot = std::make_unique<Bundle>();
    return *slot;
}

void Bundle::replaceMain(std::unique_ptr<Bundle> bundle)
{
    std::lock_guard lock(mainMutex());
    // The old bundle is destroyed here, so a reference taken from main() before this call must not
    // be used after it.
    mainSlot() = std::move(bundle);
}

QByteArray Bundle::resourceData(const QString& name, const QString& type) const
{
    QFile file(root_ + QLatin1Char('/') + name + QLatin1Char('.') + type);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

Bundle::Dictionary Bundle::propertyList(const QString& name) const
{
    return PropertyListReader::readDictionary(resourceData(name, QStringLiteral("plist")));
}

QString Bundle::infoValue(const QString& key) const
{
    return table(QStringLiteral("Info.plist")).value(key);
}

QString Bundle::localizedString(const QString& key, const QString& table) const
{
    return this->table(table + QStringLiteral(".strings")).value(key);
}

Bundle::Dictionary Bundle::table(const QString& fileName) const
{
    std::lock_guard lock(mutex_);
    auto found = tables_.find(fileName);
    if (found != tables_.end())
        return *found;
    QFile file(root_ + QLatin1Char('/') + fileName);
    QByteArray bytes;
    // An absent file gives empty bytes, so an empty dictionary is parsed and cached under that
    // name.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    Dictionary parsed = fileName.endsWith(QStringLiteral(".plist"))
        ? PropertyListReader::readDictionary(bytes)
        : StringsTableReader::read(QString::fromUtf8(bytes));
    return *tables_.insert(fileName, std::move(parsed));
}
