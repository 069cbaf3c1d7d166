#pragma once

#include <QString>

// The language of the texts the toolkit draws itself: the standard buttons
// of message boxes and button boxes, and the open and folder panels.
class InterfaceLanguage {
public:
    // A locale name such as "zh_CN". The empty name, or one the installed
    // translations do not have, leaves the toolkit's own English texts.
    // True when translations were loaded.
    static bool use(const QString& locale);
};
