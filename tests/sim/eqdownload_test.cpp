// The receiver's side of the equaliser download, driven line by line.
#include "sim/engine.h"

#include <gtest/gtest.h>

namespace {

// Two receivers at addresses 12 (family M4b) and 3 (family K26); each test and each case builds
// its own engine, so download mode and stored records never carry over.
sim::Engine bankEngine()
{
    sim::Bank b;
    b.add(sim::makeReceiver(sim::Family::M4b, 12, "2.03", "PASTOR"));
    b.add(sim::makeReceiver(sim::Family::K26, 3, "1.20", "VOCAL1"));
    return sim::Engine(std::move(b));
}

TEST(SimEqDownload, ConnectedReceiverStoresEachRecordAndEchoesIt)
{
    sim::Engine e = bankEngine();
    // A1 connects receiver 12 for the download and is answered "$12"; without it no record gets an
    // echo, as the last check of the next test shows.
    EXPECT_EQ(e.handle("#12A1\r", 0).bytes, "$12\r");
    // As the checks below read it, a record is "P", a slot digit, two upper-case hex index digits
    // and eight hex word digits: here slot 9, index 00, word 0x20000000, echoed byte for byte.
    EXPECT_EQ(e.handle("#12P90020000000\r", 0).bytes, "#12P90020000000\r");
    EXPECT_EQ(e.handle("#12P99FF0000000\r", 0).bytes, "#12P99FF0000000\r");
    EXPECT_EQ(e.handle("#12P0051234ABCD\r", 0).bytes, "#12P0051234ABCD\r");
    EXPECT_EQ(e.handle("#12A0\r", 0).bytes, "$12\r");

    const sim::Receiver *rx = e.receiver(12, 0);
    ASSERT_NE(rx, nullptr);
    EXPECT_EQ(rx->eqSlots.slot(9)[0], 0x20000000);
    // F0000000 is kept as a signed 32-bit word, so the expectation casts it to the matching
    // negative int32.
    EXPECT_EQ(rx->eqSlots.slot(9)[159], static_cast<std::int32_t>(0xF0000000u));
    EXPECT_EQ(rx->eqSlots.slot(0)[5], 0x1234ABCD);
    // Only indices that came in are marked written; index 01 of slot 9 was never sent.
    EXPECT_FALSE(rx->eqSlots.written[9][1]);
    // Three records are counted; the A1 and A0 lines are not.
    EXPECT_EQ(rx->eqSlots.recordsTaken, 3);
}

TEST(SimEqDownload, RecordsThatAreNotTakenGetNoEcho)
{
    struct Case {
        const char *what;
        const char *line;
    };
    const Case cases[] = {
        {"index beyond 9F", "#12P9A020000000\r"},
        {"lower-case hex", "#12P900200000a0\r"},
        {"word too short", "#12P9002000000\r"},
        {"slot not a digit", "#12PX0020000000\r"},
        {"K26 has no equaliser", "#03P90020000000\r"},
    };
    for (const Case &c : cases) {
        sim::Engine e = bankEngine();
        e.handle("#12A1\r", 0);
        e.handle("#03A1\r", 0);
        EXPECT_EQ(e.handle(c.line, 0).bytes, "") << c.what;
    }
    // Not connected: the receiver is not in download mode.
    sim::Engine e = bankEngine();
    EXPECT_EQ(e.handle("#12P90020000000\r", 0).bytes, "");
}

TEST(SimEqDownload, FaultsHitOnlyTheirRecord)
{
    sim::Engine e = bankEngine();
    e.handle("#12A1\r", 0);
    // As the echoes below show, these hit the records at index 02 and 03 of slot 9, and the record
    // at 00 echoes unchanged.
    e.addFault(sim::Fault::eqEchoDropped(12, 2));
    e.addFault(sim::Fault::eqEchoCorrupted(12, 3, 9, 'X'));
    EXPECT_EQ(e.handle("#12P90020000000\r", 0).bytes, "#12P90020000000\r");
    EXPECT_EQ(e.handle("#12P90100000000\r", 0).bytes, "#12P90100000000\r");
    EXPECT_EQ(e.handle("#12P90200000000\r", 0).bytes, "");
    EXPECT_EQ(e.handle("#12P90312345678\r", 0).bytes, "#12P9031X345678\r");
    // Each spoils one record once.
    EXPECT_EQ(e.handle("#12P90200000000\r", 0).bytes, "#12P90200000000\r");
    EXPECT_EQ(e.handle("#12P90312345678\r", 0).bytes, "#12P90312345678\r");
}

} // namespace
