#pragma once

#include <QString>

#include <functional>

// The worker's copy of one row, taken when the run starts, so the run never
// reads the live list; only the row's tick is read again when the worker
// reaches the row, since the user may change it meanwhile.
struct ConversionJob {
    bool isSelect = false;
    QString HeicPath;
    QString OriginalFilePath;
    QString FileName;
    // The row's tick now (safe from the worker's thread); none: isSelect.
    std::function<bool()> tick{};

    bool selected() const { return tick ? tick() : isSelect; }
};
