#pragma once
#include <optional>
#include <string>

// The one ASCII framing every program and receiver speaks:
//   command  "#" or "%" + two address characters + code + arguments + CR
//   reply    "$" + two address characters + fixed-width data + CR
// No checksum, no length, no LF. Reply positions are 1-based and count the
// "$" as position 1, so a reply's data start at position 4.
namespace frame {

constexpr char CR = '\r';
constexpr char SetPrefix = '#';
constexpr char QueryPrefix = '%';
constexpr char ReplyPrefix = '$';

// Address 1..64 as the network programs send it ("07", "26"); "00" for 0.
std::string decimalAddress(int address);
// Address 1..64 as the legacy program sends it ("07", "1A"); "00" for 0.
std::string hexAddress(int address);

// True for a text that may stand inside a frame: printable ASCII only and
// none of the framing characters CR, "#", "%", "$".
bool isSafeText(const std::string &text);

// Assembles prefix + address + code + arguments + CR. Returns nothing when the
// address is not two hex digits or code/arguments are not safe text, so that
// nothing unchecked ever reaches the line.
std::optional<std::string> build(char prefix, const std::string &address, const std::string &code,
                                 const std::string &arguments = {});

// The piece of a reply at 1-based position `pos` of length `len`; shorter or
// empty when the reply is shorter.
std::string field(const std::string &reply, int pos, int len);

// Reads a hexadecimal text the way "0x" + text converts: one to eight hex
// digits of either case, nothing else. Nothing for anything else.
std::optional<long> parseHex(const std::string &text);
// The hex field at pos/len, or the fallback when it does not convert.
long hexField(const std::string &reply, int pos, int len, long fallback);

// Upper-case hexadecimal of a value with at least `width` digits.
std::string hex(long value, int width);

// Characters 2-3 of a reply equal the address that was sent.
bool echoMatches(const std::string &reply, const std::string &address);

} // namespace frame
