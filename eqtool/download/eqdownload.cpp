/*
 * Builds one 32-section equaliser and writes it into a receiver slot over the serial line.
 * DownloadEqToReceiver checks the address and slot, designs each section in single precision, and
 * turns the coefficients into fixed-point words through eqcore (2^29 = 1.0). If any word does not
 * fit, it refuses before any port is opened. DownloadWordsToReceiver then searches COM0..COM19 for
 * a receiver that answers the connect command, sends the 160 records one at a time, waits for each
 * 16-byte echo, and sends the release before closing. GroupDownloadStatus folds the results of
 * several slots into one final line.
 */
#include "eqtool/download/eqdownload.h"

#include "eqtool/eqcore/eqformat.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace eqdownload {

namespace {

// snprintf truncates at 511 characters and always terminates the buffer, so an over-long text is
// cut short rather than overrunning it.
std::string Format(const char *pattern, auto... args)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, pattern, args...);
    return buf;
}

// Two digits with a leading zero: address 7 gives "07", 42 gives "42". Only 0..99 map to two digit
// characters; the callers check for 1..64.
std::string AddressDigits(int address)
{
    std::string d;
    d += static_cast<char>('0' + address / 10);
    d += static_cast<char>('0' + address % 10);
    return d;
}

} // namespace

std::array<float, kPerSection> DesignDownloadSection(float fc, float bw, float g)
{
    // Everything in single precision, as the receiver's words are made from it.
    const float pi = 3.14159265358979323846f;
    // The receiver's sample rate; K pre-warps fc onto it. For fc 1000, K = tan(pi x 1000 / 44100)
    // ≈ 0.0714.
    const float fs = 44100.0f;
    const float K = std::tan(pi * fc / fs);
    // V comes from the magnitude of the gain, so boost and cut share it and the branches below
    // swap where it appears. For g = 6 or g = -6, V ≈ 1.995.
    const float V = std::pow(10.0f, 0.05f * std::fabs(g));
    float Q = 0.0f;
    // Only peaking sections use Q. For bw 0, Q stays 0 and the shelf formulas never divide by it.
    if (bw != 0.0f)
        Q = fc / bw;
    // A zero gain returns the pass-through section before any branch is taken, whatever fc and bw
    // are.
    if (g == 0.0f)
        return {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

    const float K2 = K * K;
    const float r2 = std::sqrt(2.0f);
    float b0, b1, b2, a1, a2;
    // The band width picks the filter type: exactly 0 is a low shelf, exactly 22050 (half of fs) a
    // high shelf, and any other value a peaking section with Q = fc / bw. For example, fc 1000 and
    // bw 500 give Q 2.
    if (bw == 0.0f) {
        if (g > 0.0f) { // low shelf, boost
            const float D = 1.0f + r2 * K + K2;
            b0 = (1.0f + std::sqrt(2.0f * V) * K + V * K2) / D;
            b1 = 2.0f * (V * K2 - 1.0f) / D;
            b2 = (1.0f - std::sqrt(2.0f * V) * K + V * K2) / D;
            a1 = 2.0f * (K2 - 1.0f) / D;
            a2 = (1.0f - r2 * K + K2) / D;
        } else { // low shelf, cut (a2 ends in K^2, as the fitted curve assumes)
            const float D = 1.0f + std::sqrt(2.0f * V) * K + V * K2;
            b0 = (1.0f + r2 * K + K2) / D;
            b1 = 2.0f * (K2 - 1.0f) / D;
            b2 = (1.0f - r2 * K + K2) / D;
            a1 = 2.0f * (V * K2 - 1.0f) / D;
            a2 = (1.0f - std::sqrt(2.0f * V) * K + K2) / D;
        }
    } else if (bw == 22050.0f) {
        if (g > 0.0f) { // high shelf, boost
            const float D = 1.0f + r2 * K + K2;
            b0 = (V + std::sqrt(2.0f * V) * K + K2) / D;
            b1 = 2.0f * (K2 - V) / D;
            b2 = (V - std::sqrt(2.0f * V) * K + K2) / D;
            a1 = 2.0f * (K2 - 1.0f) / D;
            a2 = (1.0f - r2 * K + K2) / D;
        } else { // high shelf, cut: numerator and denominator divided apart
            const float Db = V + std::sqrt(2.0f * V) * K + K2;
            const float Da = 1.0f + std::sqrt(2.0f / V) * K + K2 / V;
            b0 = (1.0f + r2 * K + K2) / Db;
            b1 = 2.0f * (K2 - 1.0f) / Db;
            b2 = (1.0f - r2 * K + K2) / Db;
            a1 = 2.0f * (K2 / V - 1.0f) / Da;
            a2 = (1.0f - std::sqrt(2.0f / V) * K + K2 / V) / Da;
        }
    } else {
        if (g > 0.0f) { // peaking, boost
            // Boost and cut are mirror images: the cut branch swaps which polynomial carries V x K
            // / Q, so b1 and a1 are the same in both.
            const float D = 1.0f + K / Q + K2;
            b0 = (1.0f + V * K / Q + K2) / D;
            b1 = 2.0f * (K2 - 1.0f) / D;
            b2 = (1.0f - V * K / Q + K2) / D;
            a1 = 2.0f * (K2 - 1.0f) / D;
            a2 = (1.0f - K / Q + K2) / D;
        } else { // peaking, cut
            const float D = 1.0f + V * K / Q + K2;
            b0 = (1.0f + K / Q + K2) / D;
            b1 = 2.0f * (K2 - 1.0f) / D;
            b2 = (1.0f - K / Q + K2) / D;
            a1 = 2.0f * (K2 - 1.0f) / D;
            a2 = (1.0f - V * K / Q + K2) / D;
        }
    }
    // The receiver adds the feedback terms: it is sent -a1 and -a2.
    return {b0, b1, b2, -a1, -a2};
}

DownloadCoefficients DesignDownloadCoefficients(const SectionFloats &downloadFc, const SectionFloats &downloadBw,
                                                const SectionFloats &downloadGain)
{
    DownloadCoefficients out {};
    // Each section is designed on its own from the same index of the three arrays.
    for (int i = 0; i < kSections; ++i) {
        const auto n = static_cast<std::size_t>(i);
        out[n] = DesignDownloadSection(downloadFc[n], downloadBw[n], downloadGain[n]);
    }
    return out;
}

// The high nibble is taken first: 0xA7 gives "A7" and 5 gives "05".
std::string ByteToHex(unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
    return out;
}

// The record is 1 + 2 + 1 + 1 + 2 + 8 + 1 = 16 characters, which is kRecordBytes, as long as slot
// is 0..9 and the index fits one byte. For example, address 3, slot 2, index 17, word 0x20000000
// gives "#03P211" + "20000000" + CR. A negative word is sent in two's complement, so -1 becomes
// "FFFFFFFF".
std::string EqCoefficientCommand(int address, int slot, int index, std::int32_t word)
{
    const auto u = static_cast<std::uint32_t>(word);
    std::string r = "#" + AddressDigits(address) + "P";
    r += static_cast<char>('0' + slot);
    r += ByteToHex(static_cast<unsigned char>(index));
    for (int shift = 24; shift >= 0; shift -= 8)
        r += ByteToHex(static_cast<unsigned char>((u >> shift) & 0xFF));
    r += '\r';
    return r;
}

std::string ConnectCommand(int address)
{
    return "#" + AddressDigits(address) + "A1\r";
}

std::string ReleaseCommand(int address)
{
    return "#" + AddressDigits(address) + "A0\r";
}

std::string ConnectReply(int address)
{
    // Four bytes, the length of the ring that WaitForShortReply matches against.
    return "$" + AddressDigits(address) + "\r";
}

WordsOrRefusal MakeDownloadWords(const DownloadCoefficients &coefficients, const SectionFloats &fc,
                                 const SectionFloats &bw, const SectionFloats &gain)
{
    WordsOrRefusal out;
    for (int i = 0; i < kSections; ++i) {
        const auto n = static_cast<std::size_t>(i);
        eqcore::SectionCoefficients c {};
        // The section's five floats are copied into eqcore's per-section array so that
        // MakeSectionWords can check and convert them.
        std::copy(coefficients[n].begin(), coefficients[n].end(), c.begin());
        if (const auto words = eqcore::MakeSectionWords(c)) {
            out.words[n] = *words;
            continue;
        }
        // A wrapped word would put a different filter into the receiver:
        // nothing is sent, and the user learns which section to change.
        out.badSection = i;
        // Only the first section that fails is reported; the sections after it are not checked.
        out.refusal = "EQ Download refused: "
            + eqcore::SectionOutOfRangeText(i, static_cast<double>(fc[n]), static_cast<double>(bw[n]),
                                            static_cast<double>(gain[n]), c)
            + ". Nothing was sent.\n";
        return out;
    }
    return out;
}

// ---------------------------------------------------------------------------

EqDownloader::EqDownloader(StatusSink status, DeviceFactory factory)
    : m_status(std::move(status)), m_factory(std::move(factory))
{
    // Without a factory, each port tried gets a new platform::SerialPort.
    if (!m_factory)
        m_factory = [] { return std::make_unique<platform::SerialPort>(); };
    // The fixed pauses sleep for real unless a caller replaces this function.
    pause = [](int ms) { platform::sleepMs(ms); };
}

void EqDownloader::Status(const std::string &text)
{
    // An empty sink drops the texts silently.
    if (m_status)
        m_status(text);
}

DownloadResult EqDownloader::DownloadEqToReceiver(int address, int slot, const SectionFloats &fc,
                                                  const SectionFloats &bw, const SectionFloats &gain)
{
    // The same range check is repeated in DownloadWordsToReceiver, because that method can be
    // called on its own.
    if (address < 1 || address > 64 || slot < 0 || slot > 9) {
        DownloadResult r;
        r.address = address;
        r.outcome = DownloadResult::Outcome::BadArguments;
        r.finalStatus = "EQ Download refused: no receiver address 1..64 or slot 0..9.\n";
        Status(r.finalStatus);
        return r;
    }
    // Design and word making both finish before any port is touched, so a refused bank opens no
    // port and sends nothing.
    const DownloadCoefficients c = DesignDownloadCoefficients(fc, bw, gain);
    const WordsOrRefusal words = MakeDownloadWords(c, fc, bw, gain);
    if (words.badSection >= 0) {
        DownloadResult r;
        r.address = address;
        r.outcome = DownloadResult::Outcome::Refused;
        r.badSection = words.badSection;
        r.finalStatus = words.refusal;
        Status(r.finalStatus);
        return r;
    }
    return DownloadWordsToReceiver(address, slot, words.words);
}

bool EqDownloader::WaitForShortReply(platform::SerialDevice &port, const std::string &reply, bool wholeSeconds,
                                     std::int64_t startMs)
{
    // After each byte, pos points at the oldest byte. For example, after "x$03" CR the ring reads
    // from pos as "$03" CR, and the match succeeds.
    std::array<char, 4> ring {};
    int pos = 0;
    for (;;) {
        // The byte timeout is set again on every pass, so the wait does not depend on how the port
        // was left.
        port.setReadTimeout(kByteTimeoutMs);
        char byte = 0;
        const auto r = port.readByte(byte);
        if (r == platform::SerialDevice::ReadResult::Byte) {
            ring[static_cast<std::size_t>(pos)] = byte;
            pos = (pos + 1) % 4;
            // Matched at any alignment: stray bytes before the reply only
            // shift it in the ring.
            bool match = true;
            for (int t = 0; t < 4 && match; ++t)
                match = ring[static_cast<std::size_t>((pos + t) % 4)] == reply[static_cast<std::size_t>(t)];
            if (match)
                return true;
        } else if (r == platform::SerialDevice::ReadResult::Timeout) {
            // A timeout clears only the slot that the next byte will overwrite, so a pause inside
            // a reply leaves the bytes already gathered in place.
            ring[static_cast<std::size_t>(pos)] = 0;
        } else {
            // A failed read returns at once; it must not spin the wait.
            platform::sleepMs(kByteTimeoutMs);
        }
        const std::int64_t now = platform::monotonicMs();
        // The whole-second limit compares second counts: a start at 1999 ms ends at 5000 ms (about
        // 3 s), and a start at 1000 ms also ends at 5000 ms (4 s). The connect limit ends once
        // more than 300 ms have passed since the write. The limit is checked on every pass, so a
        // steady stream of wrong bytes cannot extend the wait.
        if (wholeSeconds ? (now / 1000 - startMs / 1000 > kEchoLimitSeconds) : (now - startMs > kConnectLimitMs))
            return false;
        if (onWaitPass)
            onWaitPass();
    }
}

bool EqDownloader::WaitForEcho(platform::SerialDevice &port, std::array<char, kRecordBytes> &echo,
                               std::int64_t startMs)
{
    std::array<char, kRecordBytes> ring {};
    int pos = 0;
    port.expectReply(kRecordBytes);
    for (;;) {
        port.setReadTimeout(kByteTimeoutMs);
        char byte = 0;
        const auto r = port.readByte(byte);
        if (r == platform::SerialDevice::ReadResult::Byte) {
            ring[static_cast<std::size_t>(pos)] = byte;
            pos = (pos + 1) % kRecordBytes;
            // The oldest byte of the ring is "#" and the newest CR: a whole
            // echo has come, whatever came before it.
            if (ring[static_cast<std::size_t>(pos)] == '#'
                && ring[static_cast<std::size_t>((pos + kRecordBytes - 1) % kRecordBytes)] == '\r') {
                for (int t = 0; t < kRecordBytes; ++t)
                    echo[static_cast<std::size_t>(t)] = ring[static_cast<std::size_t>((pos + t) % kRecordBytes)];
                return true;
            }
        } else if (r == platform::SerialDevice::ReadResult::Timeout) {
            ring[static_cast<std::size_t>(pos)] = 0;
        } else {
            platform::sleepMs(kByteTimeoutMs);
        }
        // Same whole-second limit as the release wait: between about 3 and 4 seconds from startMs.
        if (platform::monotonicMs() / 1000 - startMs / 1000 > kEchoLimitSeconds)
            return false;
        if (onWaitPass)
            onWaitPass();
    }
}

std::unique_ptr<platform::SerialDevice> EqDownloader::FindReceiver(int address, std::string &portName)
{
    const std::string connect = ConnectCommand(address);
    const std::string reply = ConnectReply(address);
    // Ports are tried in rising order, each with a new device from the factory, and the first one
    // that answers is kept open and returned.
    for (int j = kFirstPort; j <= kLastPort; ++j) {
        const std::string name = "COM" + std::to_string(j);
        Status(Format("Search %s.\n", name.c_str()));
        std::unique_ptr<platform::SerialDevice> port = m_factory();
        if (!port->open(name)) {
            Status(Format("CreateFile failed with error %d.\n", port->lastErrorNumber()));
            continue;
        }
        platform::LineSettings settings;
        settings.baudRate = kBaudRate;
        settings.readTimeoutMs = kByteTimeoutMs;
        settings.writeTimeoutMs = kByteTimeoutMs;
        if (!port->configure(settings)) {
            Status(Format("SetCommState failed with error %d.\n", port->lastErrorNumber()));
            // A port that opened but could not be configured is closed before the next one is
            // tried.
            port->close();
            continue;
        }
        Status(Format("Serial port %s successfully reconfigured.\n", name.c_str()));
        // Whatever waited on the line before the connect is not its reply.
        port->purgeInput();
        port->expectReply(4);
        const bool written = port->write(connect);
        // The clock starts after the write, so the time the write takes does not count against the
        // 300 ms.
        const std::int64_t start = platform::monotonicMs();
        if (written && WaitForShortReply(*port, reply, false, start)) {
            portName = name;
            return port;
        }
        // Also reached when the write fails; the port is closed and the search goes on.
        Status("Wait Too Long !!\n");
        port->close();
    }
    Status("Not Com Searched !!\n");
    return nullptr;
}

DownloadResult EqDownloader::DownloadWordsToReceiver(int address, int slot, const DownloadWords &words)
{
    DownloadResult result;
    result.address = address;
    if (address < 1 || address > 64 || slot < 0 || slot > 9) {
        result.outcome = DownloadResult::Outcome::BadArguments;
        result.finalStatus = "EQ Download refused: no receiver address 1..64 or slot 0..9.\n";
        Status(result.finalStatus);
        return result;
    }
    // FindReceiver writes the name of the answering port straight into the result.
    std::unique_ptr<platform::SerialDevice> port = FindReceiver(address, result.port);
    if (!port) {
        result.outcome = DownloadResult::Outcome::NoReceiver;
        // FindReceiver has already sent this text to the sink, so it is stored here but not sent
        // again.
        result.finalStatus = "Not Com Searched !!\n";
        return result;
    }

    pause(kConnectPauseMs);

    // The outer condition ends the sections once a record's echo is missing; the break below
    // leaves only the inner loop.
    for (int i = 0; i < kSections && result.stoppedAt < 0; ++i) {
        for (int k = 0; k < kPerSection; ++k) {
            // Records are numbered 0..159 section by section: section 3, k 2 is index 17, sent as
            // "11".
            const int index = i * kPerSection + k;
            const std::string record = EqCoefficientCommand(
                address, slot, index, words[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]);
            Status(Format(" i %3d   j %3d \n", i, k));
            const bool written = port->write(record);
            const std::int64_t start = platform::monotonicMs();
            std::array<char, kRecordBytes> echo {};
            if (!written || !WaitForEcho(*port, echo, start)) {
                Status("Serial port Wait Too Long Before Client Reponse !!\n");
                result.stoppedAt = index;
                break;
            }
            // Every differing byte gets its own status line. A wrong echo does not stop the
            // download and the record is not sent again; it only keeps the result from counting as
            // complete.
            bool same = true;
            for (int t = 0; t < kRecordBytes; ++t) {
                const auto sent = static_cast<unsigned char>(record[static_cast<std::size_t>(t)]);
                const auto got = static_cast<unsigned char>(echo[static_cast<std::size_t>(t)]);
                if (sent != got) {
                    same = false;
                    Status(Format("  Data Error  %x  %x \n", sent, got));
                }
            }
            if (same)
                ++result.confirmed;
            else if (result.firstMismatch < 0)
                result.firstMismatch = index;
        }
    }

    // The release is sent even after the echoes stop, and its reply is waited for but ignored; the
    // port is closed either way.
    pause(kReleasePauseMs);
    port->expectReply(4);
    if (port->write(ReleaseCommand(address)))
        WaitForShortReply(*port, ConnectReply(address), true, platform::monotonicMs());
    port->close();

    // Only all 160 records confirmed counts as complete; a single differing echo makes the
    // download Incomplete.
    if (result.confirmed == kRecords) {
        result.outcome = DownloadResult::Outcome::Complete;
        result.finalStatus = "End of EQ Download.\n";
    } else {
        // A download that did not land whole must not read as a success.
        result.outcome = DownloadResult::Outcome::Incomplete;
        // A missing echo takes precedence over a wrong one. For example, stoppedAt 17 is reported
        // as section 3, k 2.
        const int at = result.stoppedAt >= 0 ? result.stoppedAt : result.firstMismatch;
        const char *how = result.stoppedAt >= 0 ? "the echoes stopped at" : "wrong echo first at";
        result.finalStatus = Format("End of EQ Download: INCOMPLETE, %d of %d records confirmed, %s record %d "
                                    "(section %d, k %d); the receiver's equaliser is incomplete.\n",
                                    result.confirmed, kRecords, how, at, at / kPerSection, at % kPerSection);
    }
    Status(result.finalStatus);
    return result;
}

std::string GroupDownloadStatus(const std::vector<SlotResult> &results)
{
    // Each slot's own final text is overwritten by the next slot's texts, so
    // the last line has to carry every failure: a slot that did not land
    // whole must never hide behind the success of the slots after it.
    std::vector<int> written;
    // Reasons in the order they first occur, each with its slots.
    std::vector<std::pair<std::string, std::vector<int>>> reasons;
    // The loop sorts each slot into the written list or under a reason text.
    int failed = 0;
    for (const SlotResult &s : results) {
        const DownloadResult &r = s.result;
        std::string why;
        // Reasons are grouped by their exact text, so refusals for different sections, or no
        // receiver at different addresses, stay as separate groups.
        switch (r.outcome) {
        case DownloadResult::Outcome::Complete:
            written.push_back(s.slot);
            continue;
        case DownloadResult::Outcome::Refused:
            why = r.badSection >= 0 ? Format("refused, section %d out of the receiver's range, nothing sent",
                                             r.badSection)
                                    : std::string("refused, nothing sent");
            break;
        case DownloadResult::Outcome::NoReceiver:
            // Which address was tried: a user who started Lumorin alone may
            // not know the download went to the first one.
            why = r.address >= 1 && r.address <= 64
                ? Format("no receiver answered at address %d, nothing sent", r.address)
                : std::string("no receiver answered, nothing sent");
            break;
        case DownloadResult::Outcome::Incomplete:
            why = Format("INCOMPLETE, %d of %d records confirmed", r.confirmed, kRecords);
            break;
        case DownloadResult::Outcome::BadArguments:
            why = "refused, no receiver address 1..64 or slot 0..9";
            break;
        }
        ++failed;
        auto it = std::find_if(reasons.begin(), reasons.end(), [&](const auto &e) { return e.first == why; });
        if (it == reasons.end())
            reasons.emplace_back(why, std::vector<int> {s.slot});
        else
            it->second.push_back(s.slot);
    }
    // Runs of slots as ranges ("slots 0..9"), as the project texts write
    // them: the reason after the list stays in sight on the status line.
    auto slots = [](const std::vector<int> &list) {
        // One slot gets "slot", more than one "slots"; eqcore::NumberRanges writes the list.
        return (list.size() == 1 ? "slot " : "slots ") + eqcore::NumberRanges(list);
    };
    std::string failures;
    for (const auto &[why, list] : reasons)
        failures += (failures.empty() ? "" : "; ") + slots(list) + " " + why;
    // An empty results list also gives the success text, since no slot failed.
    if (failed == 0)
        return "End of EQ Download.\n";
    // Counts failed slots against all slots given, followed by each reason with its slots in the
    // order the reasons first occurred.
    std::string out = Format("End of EQ Download: %d of %d slots FAILED: ", failed, static_cast<int>(results.size()));
    out += failures;
    if (written.empty())
        out += ". No slot was written.\n";
    else
        out += ". Written: " + slots(written) + ".\n";
    return out;
}

} // namespace eqdownload
