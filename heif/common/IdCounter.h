#pragma once

// Process-wide counter that numbers entity groups and reader contexts.

// Returns counter + offset and moves the counter to counter + offset + 1.
int getNextId(int offset);

// Sets the counter back to its starting value.
void resetNextId();
