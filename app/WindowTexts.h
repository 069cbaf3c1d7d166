#pragma once

#include <QString>

#include <functional>

// Where a window's texts come from: the localised table and the bundle's Info
// values unless a test supplies its own.
struct WindowTexts {
    std::function<QString(const QString&)> text;  // localised text by key
    std::function<QString(const QString&)> info;  // Info value by key

    QString textFor(const QString& key) const;
    QString infoFor(const QString& key) const;
};
