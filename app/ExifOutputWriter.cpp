#include "app/ExifOutputWriter.h"

#include "exif/HeicExif.h"
#include "platform/AtomicFile.h"
#include "user/ServerText.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QStringList>

#include <utility>

namespace {

constexpr qsizetype kMaxLoggedPath = 8192;

// The insertion's own file beside the engine's, gone with the write.
class StagedFile {
public:
    explicit StagedFile(QString path) : path_(std::move(path)) {}
    ~StagedFile() { QFile::remove(path_); }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const QString& path() const { return path_; }

private:
    QString path_;
};

// Sets the pixel width or height that the holder gives (as a LONG, the
// holder's form), when it gives one.
void setPixelDimension(ExifData* holder, ExifTag tag, int value)
{
    ExifEntry* entry = exif_content_get_entry(holder->ifd[EXIF_IFD_EXIF], tag);
    if (entry && entry->data && entry->format == EXIF_FORMAT_LONG && entry->components == 1 && entry->size >= 4)
        exif_set_long(entry->data, exif_data_get_byte_order(holder), static_cast<ExifLong>(value));
}

// The EXIF gives the output's own pixel size: a scaled output is smaller
// than the photo, and a photo whose EXIF says it is turned may be stored
// without a rotation, so even a full-size output can differ from the holder.
void describeOutput(ExifData* holder, const QByteArray& jpeg)
{
    QByteArray bytes = jpeg;
    QBuffer buffer(&bytes);
    const QSize size = QImageReader(&buffer).size();
    if (!size.isValid())
        return;
    setPixelDimension(holder, EXIF_TAG_PIXEL_X_DIMENSION, size.width());
    setPixelDimension(holder, EXIF_TAG_PIXEL_Y_DIMENSION, size.height());
}

} // namespace

ExifOutputWriter::ExifOutputWriter(ExifDataPtr holder) : holder_(std::move(holder)) {}

bool ExifOutputWriter::write(const OutputFile& file)
{
    if (file.SaveSuff != QLatin1String("JPG"))
        holder_.reset();
    if (!holder_)
        return plain_.write(file);
    return writeWithExif(file);
}

// The data go over the engine's temporary file first (a scaled output is a
// new JPEG), the insertion copies that file with the APP1 segment, and the
// result reaches the final name atomically, never replacing a file there.
bool ExifOutputWriter::writeWithExif(const OutputFile& file)
{
    if (!file.unchanged && !AtomicFile::write(file.temporaryPath, file.data))
        return false;
    describeOutput(holder_.get(), file.data);
    fitOneSegment(file.finalPath);
    const StagedFile staged(file.temporaryPath + QStringLiteral(".exif"));
    if (!JpgAddExif(QFile::encodeName(file.temporaryPath).constData(), QFile::encodeName(staged.path()).constData(),
                    holder_.get()))
        return false;
    QFile result(staged.path());
    if (!result.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = result.readAll();
    return !bytes.isEmpty() && bytes.size() == result.size() && AtomicFile::create(file.finalPath, bytes);
}

// A holder too large for one APP1 segment gives up its largest values here,
// so the rest still travels; the log names the file the user gets, for
// every output of the row.
void ExifOutputWriter::fitOneSegment(const QString& finalPath)
{
    const std::vector<ExifTag> now = FitExifToApp1(holder_.get());
    leftOut_.insert(leftOut_.end(), now.begin(), now.end());
    if (leftOut_.empty())
        return;
    QStringList tags;
    for (const ExifTag tag : leftOut_)
        tags << QString::number(tag);
    qInfo().noquote() << QStringLiteral("【日志】[EXIF]%1: tags %2 left out, the EXIF block does not fit one APP1 segment")
                             .arg(ServerText::forLog(finalPath, kMaxLoggedPath), tags.join(QStringLiteral(", ")));
}

OutputWriterFactory ExifOutputWriter::factory()
{
    return [](const QByteArray& source, bool bExif) -> std::unique_ptr<OutputWriter> {
        if (!bExif)
            return std::make_unique<PlainOutputWriter>();
        ExifDataPtr holder(
            CreateHeicExifData(reinterpret_cast<const uint8_t*>(source.constData()), static_cast<uint64_t>(source.size())));
        return std::make_unique<ExifOutputWriter>(std::move(holder));
    };
}
