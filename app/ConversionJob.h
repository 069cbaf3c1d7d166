#pragma once

#include <QString>

// The worker's copy of one row, taken when the run starts, so the run never
// reads the live list.
struct ConversionJob {
    bool isSelect = false;
    QString HeicPath;
    QString OriginalFilePath;
    QString FileName;
};
