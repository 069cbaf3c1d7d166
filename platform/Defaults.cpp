/*
 * Keeps user settings in an INI file through QSettings and holds that file to owner-only
 * permissions. Each setter and remove changes the value and at once calls writeBack, which
 * recreates the file if needed, syncs and resets the permissions. Every read and write takes
 * mutex_. A process-wide instance is made lazily in a function-local slot and can be swapped with
 * replaceStandard.
 */
#include "platform/Defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

std::unique_ptr<Defaults>& standardSlot()
{
    static std::unique_ptr<Defaults> slot;
    return slot;
}

std::mutex& standardMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The file is saved by replacing it with a new one that takes the old one's
// permissions, so it must exist with owner-only permissions before the first
// save, or the password digest would be readable by others for a moment.
void prepareFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // An existing file is not truncated; only a missing one is created empty.
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    file.setPermissions(kOwnerOnly);
}

} // namespace

Defaults::Defaults(const QString& filePath)
    : filePath_(filePath)
{
    prepareFile(filePath_);
    // QSettings is opened only after the file exists with owner-only permissions.
    settings_ = std::make_unique<QSettings>(filePath_, QSettings::IniFormat);
}

Defaults::~Defaults() = default;

QString Defaults::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Photoveer/Photoveer.ini");
}

Defaults& Defaults::standard()
{
    std::lock_guard lock(standardMutex());
    auto& slot = standardSlot();
    if (!slot)
        slot = std::make_unique<Defaults>(defaultFilePath());
    return *slot;
}

void Defaults::replaceStandard(std::unique_ptr<Defaults> defaults)
{
    std::lock_guard lock(standardMutex());
    standardSlot() = std::move(defaults);
}

bool Defaults::contains(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return settings_->contains(key);
}

QString Defaults::string(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return settings_->value(key).toString();
}

void Defaults::setString(const QString& key, const QString& value)
{
    std::lock_guard lock(mutex_);
    settings_->setValue(key, value);
    writeBack();
}

QStringList Defaults::stringList(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return settings_->value(key).toStringList();
}

void Defaults::setStringList(const QString& key, const QStringList& value)
{
    std::lock_guard lock(mutex_);
    settings_->setValue(key, value);
    writeBack();
}

void Defaults::remove(const QString& key)
{
    std::lock_guard lock(mutex_);
    settings_->remove(key);
    writeBack();
}

QStringList Defaults::preferredLanguages() const
{
    // stringList takes mutex_ itself, so this method must not lock it as well: one thread cannot
    // lock a std::mutex twice.
    const QStringList stored = stringList(QStringLiteral("AppleLanguages"));
    if (!stored.isEmpty())
        return stored;
    return QLocale::system().uiLanguages();
}

void Defaults::writeBack()
{
    // Recreates the file first if it has been removed since the last save.
    prepareFile(filePath_);
    settings_->sync();
    // Set again after sync, since sync may leave a new file in place of the old one.
    QFile::setPermissions(filePath_, kOwnerOnly);
}
