#pragma once

#include "app/OutputWriter.h"
#include "app/PlainOutputWriter.h"

#include "exif/ExifDataPtr.h"

#include <vector>

// Puts "JPG" outputs in place with the source's EXIF holder inserted as an
// APP1 segment. Other formats drop the holder and, like every output of a
// row without one, are written as PlainOutputWriter writes them. The holder
// lives as long as the writer, which serves one row.
class ExifOutputWriter : public OutputWriter {
public:
    explicit ExifOutputWriter(ExifDataPtr holder);

    bool write(const OutputFile& file) override;

    bool hasHolder() const { return holder_ != nullptr; }

    // A plain writer when EXIF is not carried; otherwise one holding the
    // holder made from the source's bytes (none when the source has no
    // usable EXIF: its outputs are then written plainly).
    static OutputWriterFactory factory();

private:
    bool writeWithExif(const OutputFile& file);
    void fitOneSegment(const QString& finalPath);

    ExifDataPtr holder_;
    std::vector<ExifTag> leftOut_;
    PlainOutputWriter plain_;
};
