#pragma once

#include <QString>

// Where the analytics reports go. The hosts are deployment values; the
// environment variable PHOTOVEER_ANALYTICS_HOST ("host" or "host:port")
// replaces both, so test runs and staging builds never reach the real service.
namespace AnalyticsHosts {

inline constexpr char kOverrideVariable[] = "PHOTOVEER_ANALYTICS_HOST";

// The host for language code 1, else the host for the other languages.
QString forLanguage(int languageCode);

} // namespace AnalyticsHosts
