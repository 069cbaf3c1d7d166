#pragma once

// Short names and descriptions of the JPEG markers, by the byte after 0xFF.
// A code without a row gives null.
const char* jpeg_marker_name(int marker);
const char* jpeg_marker_description(int marker);
