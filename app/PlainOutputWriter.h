#pragma once

#include "app/OutputWriter.h"

// Puts the bytes atomically at the final name: an unchanged temporary file is
// renamed there, anything else written through a temporary file of its own.
class PlainOutputWriter : public OutputWriter {
public:
    bool write(const OutputFile& file) override;

    static OutputWriterFactory factory();
};
