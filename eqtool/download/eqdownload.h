// Writing an equaliser into one EQ slot of a receiver over the serial line:
// the single-precision design of the 32 sections, the fixed-point words, the
// 16-byte coefficient records and the exchange (port search, connect, 160
// echoed records, release). Plain C++: the window starts a download and
// shows the status texts it reports; the group download of the project
// files calls DownloadSections for each slot.
#pragma once

#include "eqtool/eqcore/eqword.h"
#include "platform/serialport.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eqdownload {

inline constexpr int kSections = 32;
inline constexpr int kPerSection = eqcore::kWordsPerSection;  // b0, b1, b2, -a1, -a2
inline constexpr int kRecords = kSections * kPerSection;  // 160
inline constexpr int kRecordBytes = 16;
inline constexpr int kBaudRate = 115200;
inline constexpr int kByteTimeoutMs = 20;      // one read call's wait
inline constexpr int kConnectLimitMs = 300;    // connect reply, from the write
inline constexpr int kEchoLimitSeconds = 3;    // whole seconds of the clock
inline constexpr int kConnectPauseMs = 3000;   // after the connect reply
inline constexpr int kReleasePauseMs = 1000;   // before the release
inline constexpr int kFirstPort = 0;           // COM0 .. COM19 are searched
inline constexpr int kLastPort = 19;
using eqcore::kWordScale;                       // 2^29 = 1.0

using SectionFloats = std::array<float, kSections>;
// Per section b0, b1, b2, -a1, -a2 in single precision.
using DownloadCoefficients = std::array<std::array<float, kPerSection>, kSections>;
// Per section the words in the same order.
using DownloadWords = std::array<std::array<std::int32_t, kPerSection>, kSections>;

// One section in single precision: pi, fs, K, V and Q are floats and every
// coefficient is stored as a float. bw 0 low shelf, 22050 high shelf, else
// peaking; gain 0 gives 1, 0, 0, 0, 0.
std::array<float, kPerSection> DesignDownloadSection(float fc, float bw, float gain);

// All 32 sections from downloadFc, downloadBw, downloadGain.
DownloadCoefficients DesignDownloadCoefficients(const SectionFloats &downloadFc, const SectionFloats &downloadBw,
                                                const SectionFloats &downloadGain);

// trunc(2^29 x value): nothing when the value does not fit the receiver's
// fixed point (-4 up to just below 4), or is not a number. The same check
// makes the PIC file's words.
using eqcore::EqCoefficient;

// Two upper-case hexadecimal characters, high nibble first.
std::string ByteToHex(unsigned char byte);

// "#", address (two decimal digits), "P", slot digit, index (two hex digits),
// the word's eight hex digits most significant byte first, CR.
std::string EqCoefficientCommand(int address, int slot, int index, std::int32_t word);
std::string ConnectCommand(int address);  // "#aaA1" CR
std::string ReleaseCommand(int address);  // "#aaA0" CR
std::string ConnectReply(int address);    // "$aa" CR

// The words of all sections, or the status text that refuses the download:
// the first section with a coefficient out of range, its parameters and
// its values.
struct WordsOrRefusal {
    DownloadWords words {};
    int badSection = -1;     // -1: every coefficient fits
    std::string refusal;     // status text when badSection >= 0
};
WordsOrRefusal MakeDownloadWords(const DownloadCoefficients &coefficients, const SectionFloats &fc,
                                 const SectionFloats &bw, const SectionFloats &gain);

// How a download ended.
struct DownloadResult {
    enum class Outcome {
        Complete,    // all 160 echoes came back equal, the receiver released
        Refused,     // a coefficient out of range: nothing was sent
        NoReceiver,  // no port answered the connect command
        Incomplete,  // echoes missing or differing
        BadArguments // address outside 1..64 or slot outside 0..9
    };
    Outcome outcome = Outcome::NoReceiver;
    int address = 0;           // the receiver address the download was for
    std::string port;          // "COM3" where the receiver answered
    int confirmed = 0;         // records whose echo equalled what was sent
    int stoppedAt = -1;        // record whose echo never came (-1: none)
    int firstMismatch = -1;    // first record whose echo differed (-1: none)
    int badSection = -1;       // refused: the section whose coefficients do not fit
    std::string finalStatus;   // the last status text shown
};

// The final status of a group download, from each slot's result in the
// order the slots were sent: "End of EQ Download.\n" when every slot landed
// whole; otherwise it names every slot that was refused, incomplete or found
// no receiver (with the address no receiver answered at), and the slots that
// were written.
struct SlotResult {
    int slot = 0;
    DownloadResult result;
};
std::string GroupDownloadStatus(const std::vector<SlotResult> &results);

class EqDownloader {
public:
    using DeviceFactory = std::function<std::unique_ptr<platform::SerialDevice>()>;
    using StatusSink = std::function<void(const std::string &)>;

    // The status sink gets every status text in order (each with its
    // trailing line feed); it may be called from the thread that runs the
    // download.
    explicit EqDownloader(StatusSink status, DeviceFactory factory = {});

    // Called once in every pass of a reply wait (never in the fixed
    // pauses): a window that runs the download on its own thread processes
    // its events here.
    std::function<void()> onWaitPass;
    // The fixed pauses (tests of the byte sequence may shorten them).
    std::function<void(int ms)> pause;

    // The whole download of a bank given as section parameters (double
    // values are taken as single-precision copies first).
    DownloadResult DownloadEqToReceiver(int address, int slot, const SectionFloats &fc, const SectionFloats &bw,
                                        const SectionFloats &gain);
    // The exchange alone, for words already made.
    DownloadResult DownloadWordsToReceiver(int address, int slot, const DownloadWords &words);

private:
    void Status(const std::string &text);
    // Waits for the 4-byte reply "$aa" CR at any alignment. Limit by the
    // millisecond clock (connect) or by whole seconds (release).
    bool WaitForShortReply(platform::SerialDevice &port, const std::string &reply, bool wholeSeconds,
                           std::int64_t startMs);
    // Waits for a 16-byte echo; fills `echo` with what came, in order.
    bool WaitForEcho(platform::SerialDevice &port, std::array<char, kRecordBytes> &echo, std::int64_t startMs);
    std::unique_ptr<platform::SerialDevice> FindReceiver(int address, std::string &portName);

    StatusSink m_status;
    DeviceFactory m_factory;
};

}  // namespace eqdownload
