#pragma once
#include <memory>
#include <string>

class QLockFile;

namespace platform {

// The user's own runtime folder ($XDG_RUNTIME_DIR, else a private folder of
// the user's that Qt makes), where the instance locks and the message
// channels live.
std::string userRuntimeFolder();

// One running instance per user: a lock file in the user's runtime folder,
// named after the program's lock name. A lock left by a crashed process is
// taken over.
class InstanceLock {
public:
    explicit InstanceLock(const std::string &name);
    ~InstanceLock();
    // True when this process now holds the lock; false when another does.
    bool tryAcquire();
    void release();
    std::string path() const { return m_path; }

private:
    std::string m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace platform
