#pragma once
#include <QString>

namespace platform {

// Starts a program that is installed beside the running one, by absolute
// path: no shell, no search of the current folder or PATH. False when the
// program is not there or did not start.
bool startSiblingProgram(const QString &programName);
// The same, giving the started process's id in `pid`.
bool startSiblingProgram(const QString &programName, qint64 *pid);
// True while the process with this id (from startSiblingProgram) runs.
bool programRunning(qint64 pid);

// Opens a data file (help) with the desktop's default viewer when it exists.
// False when the file is missing or no viewer took it.
bool openDocument(const QString &path);

} // namespace platform
