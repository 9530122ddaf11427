#pragma once
#include <memory>
#include <string>

class QLockFile;

namespace platform {

// The user's own runtime folder, where the instance locks and the message
// channels live: $XDG_RUNTIME_DIR when it is a folder of this user's that
// nobody else may write into, else a private folder of the user's in the temp
// folder ("kesta-<uid>", made 0700). Never a folder other users can write:
// when neither will do, the result is empty and `error` (when given) says
// why.
std::string userRuntimeFolder(std::string *error = nullptr);

// What a user can do when a lock file in `dir` cannot be made, checked or
// removed for the system error `error` (an errno value): free space, mend
// the folder's owner or permissions, or choose another folder. Empty when no
// advice fits.
std::string lockFaultAdvice(int error, const std::string &dir);

// One running instance per user: a lock file in the user's runtime folder,
// named after the program's lock name. Whatever a process that ended left
// behind (its lock, an empty lock file, the marker of a take-over it did not
// finish) is taken over: only a process that runs keeps others out.
class InstanceLock {
public:
    explicit InstanceLock(const std::string &name);
    ~InstanceLock();
    // True when this process now holds the lock. False when another process
    // that runs holds it (error() is then empty), or when no lock can be
    // taken at all (error() says why).
    bool tryAcquire();
    void release();
    std::string path() const { return m_path; }
    // Empty, or why no lock can be taken at all: no private runtime folder, a
    // lock file that cannot be written (a full disk), a stale one that cannot
    // be removed.
    std::string error() const { return m_error; }
    // With error(): what the user can do about it, for its cause; may be
    // empty.
    std::string advice() const { return m_advice; }

private:
    std::string m_path;
    std::string m_error;
    std::string m_advice;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace platform
