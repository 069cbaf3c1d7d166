#pragma once

#include "app/OutputWriter.h"

// Puts the bytes atomically at the final name: an unchanged temporary file is
// renamed there, anything else written through a temporary file of its own.
// A file already at the final name is left alone and the write fails.
class PlainOutputWriter : public OutputWriter {
public:
    bool write(const OutputFile& file) override;

    static OutputWriterFactory factory();
};
