#pragma once

namespace testing_support {

// Prepares the process for tests: PHOTOVEER_SOURCE_DIR and PHOTOVEER_SAMPLES_DIR
// point at the source tree and the sample photos (unless already set), and
// HOME and the XDG folders move into a fresh temporary folder that is removed
// at exit, so no test reads or writes the real user's files; the server
// address variables point at a refusing port of 127.0.0.1 and proxies are
// unset, so no default of the application reaches another address.
void setUpTestEnvironment();

} // namespace testing_support
