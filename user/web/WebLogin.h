#pragma once

// The web log-in windows behind the log-in windows' buttons.
namespace WebLogin {

// Makes the Chinese and English log-in windows open their pages in the web
// log-in windows.
void install();
// Uninstalls and deletes the web windows (before the application object goes).
void release();

} // namespace WebLogin
