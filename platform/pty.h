#pragma once
#include <string>

namespace platform {

// A pseudo-terminal pair whose slave side stands for a serial device. The
// simulator holds the master; a program opens the slave through a COM entry.
// The slave is kept open here too, so that a program closing and reopening
// the port does not hang the master up.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool open();
    bool isOpen() const { return m_master >= 0; }
    const std::string &slavePath() const { return m_slavePath; }

    // Makes <folder>/<comName> a symbolic link to the slave (replacing an old
    // link of that name); creates the folder when needed.
    bool linkAs(const std::string &folder, const std::string &comName);
    void unlink();

    // Reads what the program wrote: >0 bytes read, 0 on time-out, -1 when the
    // pair is closed or broken.
    int read(char *buf, int max, int timeoutMs);
    // Waits until what the program wrote can be read, without reading it:
    // 1 when it can, 0 on time-out, -1 when the pair is closed or broken.
    int waitForInput(int timeoutMs);
    // Bytes the program wrote that nobody has read yet (0 when closed).
    int unreadFromProgram() const;
    // Writes bytes towards the program; false when the pair is closed.
    bool write(const char *buf, int n);
    // Drops everything the program wrote and nobody has read yet.
    void flushFromProgram();

    // Hangs the line up: the program's reads and writes fail from now on.
    void hangUp();
    void close();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::string m_linkPath;
};

} // namespace platform
