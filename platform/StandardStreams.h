#pragma once

#include <QString>

// The process's standard output, error and input.
class StandardStreams {
public:
    // Points standard output, standard error and standard input, in this
    // order, at the file (created when missing, written at its end, mode
    // 0600). The path travels in the file-system encoding. Standard output
    // is line-buffered afterwards, so each line reaches the file as it is
    // written. When the file cannot be opened the streams stay exactly as
    // they were and the answer is false.
    static bool redirectTo(const QString& path);

    // The same for the application's log: the file starts empty, unless
    // another running process has it as its log, whose lines are then kept
    // and appended to. The file is never removed under a running process.
    static bool redirectToLog(const QString& path);

private:
    static bool redirect(const QString& path, bool startAfresh);
};
