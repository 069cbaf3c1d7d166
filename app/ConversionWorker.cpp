#include "app/ConversionWorker.h"

#include "app/OutputEncoder.h"
#include "app/OutputPaths.h"

#include "Heic/Convert/OutputNames.h"
#include "Heic/Convert/Photoveer.h"
#include "platform/RegularFile.h"
#include "user/ServerText.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <exception>
#include <limits>
#include <thread>

#include <utility>

namespace {

// Only plain files, opened once without waiting: a pipe named like a photo
// would block the worker for good, and a stop could never end it. `why`
// says what went wrong.
std::optional<QByteArray> readWhole(const QString& path, QString& why)
{
    RegularFile file(path);
    std::optional<QByteArray> bytes = file.readAll(std::numeric_limits<qint64>::max());
    if (!bytes)
        why = file.errorString();
    return bytes;
}

bool isTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Paths may hold line breaks; a long one is still logged whole.
constexpr qsizetype kMaxLoggedPath = 8192;

// Leaves the row: the animation stops and every file the engine listed is
// deleted, with the depth image it writes without listing it, whichever way
// the row ends.
class RowExit {
public:
    RowExit(RunFlags& flags, const std::vector<std::string>& written, std::string depth)
        : flags_(flags), written_(written), depth_(std::move(depth))
    {
    }
    ~RowExit()
    {
        flags_.currentRow = -1;
        for (const std::string& path : written_)
            QFile::remove(QString::fromStdString(path));
        QFile::remove(QString::fromStdString(depth_));
    }
    RowExit(const RowExit&) = delete;
    RowExit& operator=(const RowExit&) = delete;

private:
    RunFlags& flags_;
    const std::vector<std::string>& written_;
    std::string depth_;
};

// The engine's JPEG is only an intermediate unless it is the output itself
// ("JPG" at full scale): made at full quality, so that "JPG quality" never
// spoils a lossless output nor applies twice to a scaled JPG.
int32_t engineQuality(const ConversionSettings& settings)
{
    return OutputEncoder::keepsEngineBytes(settings.SaveSuff, settings.ImageZooming) ? settings.nQuality : 100;
}

} // namespace

ConversionWorker::Engine ConversionWorker::defaultEngine()
{
    return [](const std::string& input, const std::string& output, std::vector<std::string>& written,
              std::vector<std::string>& failures, int32_t quality) {
        return ::Photoveer(input.c_str(), output.c_str(), written, failures, quality, false);
    };
}

ConversionWorker::Pause ConversionWorker::defaultPause()
{
    return [] { std::this_thread::sleep_for(std::chrono::seconds(1)); };
}

ConversionWorker::ConversionWorker(std::vector<ConversionJob> jobs, ConversionSettings settings, Services services,
                                   RunFlags& flags, ConversionEvents& events)
    : jobs_(std::move(jobs)), settings_(std::move(settings)), services_(std::move(services)), flags_(flags),
      events_(events)
{
}

void ConversionWorker::Photoveer()
{
    for (size_t i = 0; i < jobs_.size(); ++i) {
        if (services_.pause)
            services_.pause();
        if (flags_.stopRequested) {
            events_.stopped();
            return;
        }
        if (jobs_[i].selected())
            convertRowSafely(static_cast<int>(i), jobs_[i]);
    }
    events_.finished(written_);
}

// Nothing a row throws (memory for a huge source, for one) may end the
// thread, which would take the whole application with it: the row fails and
// the run goes on. Its files are gone by then.
void ConversionWorker::convertRowSafely(int row, const ConversionJob& job)
{
    try {
        convertRow(row, job);
    } catch (const std::exception& error) {
        rowFailed(row, QStringLiteral("ConversionFailure"), QString::fromLocal8Bit(error.what()));
    }
}

// The row shows the key; the log keeps which file failed and why.
void ConversionWorker::rowFailed(int row, const QString& key, const QString& reason)
{
    qInfo().noquote() << QStringLiteral("【日志】[转换失败]%1: %2 (%3)")
                             .arg(ServerText::forLog(jobs_[static_cast<size_t>(row)].HeicPath, kMaxLoggedPath),
                                  ServerText::forLog(reason, kMaxLoggedPath), key);
    events_.rowFailed(row, key);
}

void ConversionWorker::convertRow(int row, const ConversionJob& job)
{
    std::vector<std::string> written;
    std::vector<std::string> failures;
    const std::string temporary = OutputPaths::temporaryPath(settings_.CachePath).toStdString();
    flags_.currentRow = row;
    RowExit exit(flags_, written, OutputNames::depth(temporary));

    RegularFile input(job.HeicPath);
    const std::optional<QByteArray> source = input.readAll(std::numeric_limits<qint64>::max());
    if (!source) {
        // A file that is there but cannot be read (permissions) is not "not found".
        if (input.isOpen() || input.isDenied())
            rowFailed(row, QStringLiteral("FileNotReadable"), input.errorString());
        else
            rowFailed(row, QStringLiteral("PathNotFile"), input.errorString());
        return;
    }
    std::unique_ptr<OutputWriter> writer = services_.writerFactory(*source, settings_.bExif);
    if (!services_.engine(job.HeicPath.toStdString(), temporary, written, failures, engineQuality(settings_))) {
        rowFailed(row, QStringLiteral("ConversionFailure"), QStringLiteral("the file could not be decoded"));
        return;
    }
    convertListedFiles(row, job, written, failures, *writer);
}

// Names go by the second, so two outputs of one name in one folder can meet
// (rows without the pause, a clock set back, files already there): a taken
// name is never overwritten, the next second's name is waited for instead.
// False when none came up free; `name` is the last one tried either way.
bool ConversionWorker::freeName(const QString& folder, const ConversionJob& job, int index, int count,
                                QString& name) const
{
    constexpr int kTries = 25;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        name = OutputPaths::outputName(folder, job.FileName, index, count, timestamp_(), settings_.SaveSuff);
        if (!isTaken(name))
            return true;
    }
    return false;
}

// Another program (a second instance converting the same photos into the
// same folder) may take the free name before the write, which never
// replaces it: another free name is tried then, a few times.
bool ConversionWorker::putInPlace(OutputFile& file, const QString& folder, const ConversionJob& job, int index,
                                  int count, OutputWriter& writer, QString& why)
{
    constexpr int kWriteTries = 4;
    for (int attempt = 0; attempt < kWriteTries; ++attempt) {
        if (!freeName(folder, job, index, count, file.finalPath)) {
            why = QStringLiteral("%1 is taken").arg(file.finalPath);
            return false;
        }
        if (writer.write(file))
            return true;
        if (!isTaken(file.finalPath))
            break;
    }
    why = QStringLiteral("%1 not written").arg(file.finalPath);
    return false;
}

void ConversionWorker::convertListedFiles(int row, const ConversionJob& job, const std::vector<std::string>& written,
                                          const std::vector<std::string>& failures, OutputWriter& writer)
{
    const int count = static_cast<int>(written.size());
    for (int i = 0; i < count; ++i) {
        const QString temporary = QString::fromStdString(written[static_cast<size_t>(i)]);
        QString why = QStringLiteral("empty");
        const std::optional<QByteArray> jpeg = readWhole(temporary, why);
        if (!jpeg || jpeg->isEmpty()) {
            // A file the engine could not write (a full cache disk) is
            // missing for the write's own reason.
            const size_t at = static_cast<size_t>(i);
            if (at < failures.size() && !failures[at].empty())
                why = QString::fromLocal8Bit(failures[at]);
            rowFailed(row, QStringLiteral("ConversionFailure"), QStringLiteral("image %1: %2").arg(i).arg(why));
            continue;
        }
        OutputFile file;
        file.temporaryPath = temporary;
        file.SaveSuff = settings_.SaveSuff;
        file.data = OutputEncoder::encode(*jpeg, settings_.SaveSuff, settings_.ImageZooming, settings_.nQuality);
        file.unchanged = OutputEncoder::keepsEngineBytes(settings_.SaveSuff, settings_.ImageZooming);
        flags_.currentRow = -1;

        const QString folder = settings_.SavePath.value_or(job.OriginalFilePath);
        if (!OutputPaths::createDirectory(folder)) {
            rowFailed(row, QStringLiteral("FileNotThereTitle"),
                      QStringLiteral("folder %1 cannot be made").arg(folder));
            continue;
        }
        bool ok = false;
        if (file.data.isEmpty())
            why = QStringLiteral("image %1 could not be made a %2 file").arg(i).arg(settings_.SaveSuff);
        else
            ok = putInPlace(file, folder, job, i, count, writer, why);
        QFile::remove(temporary);
        if (ok) {
            ++written_;
            events_.fileWritten(row, file.finalPath);
        } else {
            rowFailed(row, QStringLiteral("SaveFileFailure"), why);
        }
    }
}
