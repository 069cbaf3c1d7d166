#pragma once

#include "app/OutputWriter.h"

// Writes the bytes atomically to the final name and nothing else.
class PlainOutputWriter : public OutputWriter {
public:
    bool write(const OutputFile& file) override;

    static OutputWriterFactory factory();
};
