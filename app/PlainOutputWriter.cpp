#include "app/PlainOutputWriter.h"

#include "platform/AtomicFile.h"

bool PlainOutputWriter::write(const OutputFile& file)
{
    if (file.unchanged && AtomicFile::moveInto(file.temporaryPath, file.finalPath))
        return true;
    return AtomicFile::write(file.finalPath, file.data);
}

OutputWriterFactory PlainOutputWriter::factory()
{
    return [](const QByteArray&, bool) { return std::make_unique<PlainOutputWriter>(); };
}
