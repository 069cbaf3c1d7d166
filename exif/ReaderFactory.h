#pragma once

#include "heif/reader/ImageFileReaderInterface.h"

#include <istream>
#include <memory>
#include <string>

// A HEIF reader, initialised. The exceptions of initialize pass on; the
// reader is gone by then.
std::unique_ptr<ImageFileReaderInterface> CreateFileReader(const std::string& fileName);
// The reader reads item data from `input` on demand: the stream must outlive it.
std::unique_ptr<ImageFileReaderInterface> CreateStreamReader(std::istream& input);
