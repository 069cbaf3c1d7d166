#include "app/PlainOutputWriter.h"

#include "platform/AtomicFile.h"

bool PlainOutputWriter::write(const OutputFile& file)
{
    // An output never replaces a file that is already at its name.
    if (file.unchanged && AtomicFile::moveNew(file.temporaryPath, file.finalPath))
        return true;
    return AtomicFile::create(file.finalPath, file.data);
}

OutputWriterFactory PlainOutputWriter::factory()
{
    return [](const QByteArray&, bool) { return std::make_unique<PlainOutputWriter>(); };
}
