#pragma once
#include <functional>
#include <string>

namespace platform {

struct LineSettings {
    int baudRate = 115200;   // 8 data bits, no parity, one stop bit, no flow control
    int readTimeoutMs = 200;  // how long one readByte() waits for a byte
    int writeTimeoutMs = 200; // how long one write() may take
};

// The operations a program needs of a serial line, so that a test can put a
// scripted device behind the same interface as the real port.
class SerialDevice {
public:
    enum class ReadResult { Byte, Timeout, Failed };
    virtual ~SerialDevice() = default;
    virtual bool open(const std::string &comName) = 0;
    virtual bool configure(const LineSettings &settings) = 0;
    virtual void setReadTimeout(int ms) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    virtual bool purgeInput() = 0;
    virtual bool write(const std::string &bytes) = 0;
    virtual ReadResult readByte(char &out) = 0;
    // A hint: the next bytes to come are a reply of about this many bytes.
    // A device may use it to gather them with fewer wake-ups; it changes
    // neither what is read nor when a read gives up.
    virtual void expectReply(int /*bytes*/) {}
    // The system's error number of the last failed open or configure (0 when
    // none is known): a missing entry gives the number of "no such file".
    virtual int lastErrorNumber() const { return 0; }
    // Why the last open failed, naming the port ("COM3: Permission
    // denied"); empty after a successful open and when the port simply is
    // not there (no device entry), which is no fault to report.
    virtual std::string openFailure() const { return {}; }
};

// A COM port used synchronously from one thread: no receive thread, no
// events. Opening is exclusive (a port another program holds does not open).
// A device that hangs up makes every later read and write fail; neither ever
// blocks beyond its time-out.
class SerialPort : public SerialDevice {
public:
    SerialPort();
    ~SerialPort() override;
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;

    // True when the COM name resolves to a terminal that can be opened
    // exclusively right now; the port is closed again at once.
    static bool probe(const std::string &comName);

    // Opens the COM name ("COM3") through the device folder. Fails for a
    // missing, dangling or non-terminal entry, or a port held elsewhere.
    bool open(const std::string &comName) override;
    // Applies 115200 8N1 (or the given rate), no flow control, DTR and RTS
    // low, and the time-outs. Modem-line requests that a pseudo-terminal
    // refuses are not failures.
    bool configure(const LineSettings &settings) override;
    void setReadTimeout(int ms) override;
    void setWriteTimeout(int ms);
    int readTimeout() const { return m_settings.readTimeoutMs; }
    int baudRate() const { return m_settings.baudRate; }

    bool isOpen() const override;
    void close() override;

    // Throws away what was received and not yet read.
    bool purgeInput() override;
    // Writes all bytes; false when the port is closed or the write failed.
    bool write(const std::string &bytes) override;
    // Reads one byte, waiting at most the read time-out.
    ReadResult readByte(char &out) override;
    void expectReply(int bytes) override;
    // Bytes already received and waiting.
    long long bytesWaiting() const;

    // For tests: every write of every port of this process then holds its
    // thread this long after the bytes are queued, as a busy machine may
    // before the thread runs again (0: no pause).
    static void setPauseAfterWriteMs(int ms);
    static int pauseAfterWriteMs();
    // For tests: called on the writing thread after every write of every
    // port of this process that went out (after the pause above), e.g. to
    // wait until a simulated receiver has taken it; empty: nothing. Set it
    // while no port is being written.
    static void setAfterWrite(std::function<void()> f);

    const std::string &deviceName() const { return m_comName; }
    const std::string &lastError() const { return m_lastError; }
    int lastErrorNumber() const override { return m_errorNumber; }
    std::string openFailure() const override { return m_absent ? std::string() : m_openFailure; }

private:
    bool openDevice(const std::string &comName);
    void fail(const char *what);
    int m_fd = -1;
    std::string m_pending; // bytes read from the device, not yet handed out
    size_t m_pendingPos = 0;
    int m_expected = 0; // bytes of the awaited reply not yet read from the device
    LineSettings m_settings;
    std::string m_comName;
    std::string m_lastError;
    int m_errorNumber = 0;
    std::string m_openFailure;
    bool m_absent = false;
};

} // namespace platform
