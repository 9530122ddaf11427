#pragma once
#include <QString>

namespace platform {

// Starts a program that is installed beside the running one, by absolute
// path: no shell, no search of the current folder or PATH. False when the
// program is not there or did not start.
bool startSiblingProgram(const QString &programName);

// Opens a data file (help) with the desktop's default viewer when it exists.
// False when the file is missing or no viewer took it.
bool openDocument(const QString &path);

} // namespace platform
