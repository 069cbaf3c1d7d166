#pragma once

#include <QString>

// Text from outside (a server's reply, a file name), made fit for one line
// of the application's log.
class ServerText {
public:
    // Longer text is cut here: a reply can be megabytes long.
    static constexpr qsizetype kMaxLoggedCharacters = 256;

    // Control characters (line breaks included, so a reply cannot forge log
    // lines) and the marks that reorder text are written as escapes; text
    // past the cap is dropped and the number of dropped characters said.
    static QString forLog(const QString& text, qsizetype maxCharacters = kMaxLoggedCharacters);
};
