#pragma once

#include "app/ConversionEvents.h"
#include "app/ConversionJob.h"
#include "app/ConversionSettings.h"
#include "app/OutputPaths.h"
#include "app/OutputWriter.h"
#include "app/RunFlags.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

// The body of the conversion thread: walks its snapshot of rows, converts
// every selected file with the engine into temporary JPEG files, turns each
// into the chosen format and size and puts it at its final name.
class ConversionWorker {
public:
    // `failures` gets, beside each name added to `written`, why that file
    // was not written (empty when it was).
    using Engine = std::function<bool(const std::string& input, const std::string& output,
                                      std::vector<std::string>& written, std::vector<std::string>& failures,
                                      int32_t quality)>;
    // Waits before each row (one second in the application: it keeps the
    // second-based names of consecutive rows apart).
    using Pause = std::function<void()>;

    // The time stamp of output names.
    using Timestamp = std::function<QString()>;

    struct Services {
        Engine engine;
        Pause pause;
        OutputWriterFactory writerFactory;
    };

    // The conversion function of the engine, EXIF writing off.
    static Engine defaultEngine();
    // One second.
    static Pause defaultPause();

    ConversionWorker(std::vector<ConversionJob> jobs, ConversionSettings settings, Services services, RunFlags& flags,
                     ConversionEvents& events);

    // Tests replace the clock's stamp (OutputPaths::getNowTimeTimestamp).
    void setTimestamp(Timestamp timestamp) { timestamp_ = std::move(timestamp); }

    // Runs to the end or to a stop request, reporting through the events.
    void Photoveer();

private:
    void convertRowSafely(int row, const ConversionJob& job);
    void rowFailed(int row, const QString& key, const QString& reason);
    void convertRow(int row, const ConversionJob& job);
    void convertListedFiles(int row, const ConversionJob& job, const std::vector<std::string>& written,
                            const std::vector<std::string>& failures, OutputWriter& writer);
    bool freeName(const QString& folder, const ConversionJob& job, int index, int count, QString& name) const;
    bool putInPlace(OutputFile& file, const QString& folder, const ConversionJob& job, int index, int count,
                    OutputWriter& writer, QString& why);

    std::vector<ConversionJob> jobs_;
    ConversionSettings settings_;
    Services services_;
    RunFlags& flags_;
    ConversionEvents& events_;
    Timestamp timestamp_ = OutputPaths::getNowTimeTimestamp;
    int32_t written_ = 0;
};
