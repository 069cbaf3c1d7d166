#pragma once

// The account windows and the account view together.
namespace AccountWindows {

// Deletes every one of them, so none outlives the application object (and
// tests start afresh).
void resetAll();
// Texts and layout again in the session's language (after a language change).
void refreshAll();

} // namespace AccountWindows
