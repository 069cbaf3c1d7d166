#pragma once

#include <QString>

// The process's standard output, error and input.
class StandardStreams {
public:
    // Points standard output, standard error and standard input, in this
    // order, at the file (created when missing, written at its end). The path
    // travels in the file-system encoding. When the file cannot be opened the
    // streams stay exactly as they were and the answer is false.
    static bool redirectTo(const QString& path);
};
