#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Whole-file helpers. The readers throw DC::Exception (path, "CAN NOT OPEN
// FILE" / "CAN NOT GET FILE SIZE" / "CAN NOT READ FILE"); the writers report
// failure by their result and never throw for I/O.

uint64_t GetFileSizeByName(const std::string& path);

// Closes `file` when it is open, opens `path` ("rb" when binary, else "r"),
// stores the handle in `file` and leaves it at the end of the file. The
// caller closes it.
uint64_t OpenFileForSize(const std::string& path, FILE*& file, bool binary);

std::string ReadWholeFile(const std::string& path);

// The text variants write up to the text's first NUL.
bool WriteTextFile(const std::string& path, const std::string& text);
bool WriteBinaryFile(const std::string& path, const std::string& bytes);
bool AppendTextFile(const std::string& path, const std::string& text);
bool AppendBinaryFile(const std::string& path, const std::string& bytes);
