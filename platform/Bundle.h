#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>
#include <mutex>

// The application's bundled resources: property lists, the Info values and
// the localisation tables, read from a resource folder (":/" for the
// compiled-in resources; tests use a folder of their own).
class Bundle {
public:
    using Dictionary = QMap<QString, QString>;

    explicit Bundle(const QString& root = QStringLiteral(":"));

    static Bundle& main();
    // Tests replace the process-wide bundle; nullptr restores the default.
    static void replaceMain(std::unique_ptr<Bundle> bundle);

    // Bytes of "<name>.<type>"; empty when the resource is absent.
    QByteArray resourceData(const QString& name, const QString& type) const;
    // A property list dictionary of "<name>.plist" with its values as text;
    // empty when the resource is absent or unreadable.
    Dictionary propertyList(const QString& name) const;
    // A value of the Info property list ("CFBundleName", ...).
    QString infoValue(const QString& key) const;
    // The text for a key in the localisation table "<table>.strings"; the
    // empty text when the table or the key is missing.
    QString localizedString(const QString& key, const QString& table) const;

private:
    Dictionary table(const QString& fileName) const;

    QString root_;
    mutable std::mutex mutex_;
    mutable QMap<QString, Dictionary> tables_;
};
