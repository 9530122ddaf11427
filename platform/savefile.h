#pragma once
#include <cstddef>
#include <string>

namespace platform {

// Replaces the file at `path` with `bytes`: the bytes go into a new file
// beside it, which is renamed over the old one only once it is complete.
// Every write is checked as it happens (a full disk, a file-size limit), so
// on any failure the old file stays as it was, nothing else is left behind,
// the result is false and `error` (when given) says what went wrong. Every
// file the programs save goes through here.
bool WriteFileReplacing(const std::string &path, const std::string &bytes, std::string *error = nullptr);

// Reads a whole file of at most `limit` bytes. False (and `error`) when it
// cannot be read or is larger.
bool ReadWholeFile(const std::string &path, std::size_t limit, std::string &bytes, std::string *error = nullptr);

} // namespace platform
