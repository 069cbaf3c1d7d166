#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class QSettings;

// The application's user defaults: text values under text keys, kept in an
// INI file that only its owner may read (mode 0600), since it holds the
// remembered password digest.
class Defaults {
public:
    explicit Defaults(const QString& filePath);
    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    // The process-wide store in the user's config folder.
    static Defaults& standard();
    // Tests point the process-wide store at another file, or back at the
    // default one with nullptr.
    static void replaceStandard(std::unique_ptr<Defaults> defaults);

    QString filePath() const { return filePath_; }
    static QString defaultFilePath();

    bool contains(const QString& key) const;
    // The empty text when the key is absent.
    QString string(const QString& key) const;
    void setString(const QString& key, const QString& value);
    QStringList stringList(const QString& key) const;
    void setStringList(const QString& key, const QStringList& value);
    void remove(const QString& key);

    // The user's preferred interface languages, most preferred first, as
    // BCP 47 tags ("zh-Hant-TW"): the "AppleLanguages" value when set,
    // else the system's.
    QStringList preferredLanguages() const;

private:
    void writeBack();

    QString filePath_;
    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};
