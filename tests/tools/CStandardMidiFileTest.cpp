// The MIDI file reader: timing through the tempo map, running status, track merging, and the refusal of damaged files.
#include <gtest/gtest.h>

#include "MidiFileFixtures.h"
#include "tools/render/CBuiltInPhrase.h"
#include "tools/render/CStandardMidiFile.h"

using namespace midifixtures;

namespace {

// Uses EXPECT and not ASSERT because gtest's ASSERT macros return without a value and do not
// compile in a function that returns one. After a failed parse the caller therefore still gets a
// file and goes on.
CStandardMidiFile ParseOk(const Bytes& bytes) {
    CStandardMidiFile file;
    std::string error;
    EXPECT_TRUE(file.Parse(bytes.data(), bytes.size(), "test.mid", error)) << error;
    return file;
}

}  // namespace

TEST(CStandardMidiFile, FollowsTheTempoMapAndRunningStatus) {
    // 480 ticks per quarter; 120 BPM, then 60 BPM from beat 2 on.
    Bytes t;
    Event(t, 0, {0x90, 60, 100});
    Event(t, 480, {62, 90});  // running status: note-on 62
    // Delta times add up: 480 to the second note, 480 more to here, so the tempo changes at tick
    // 960. A million microseconds per quarter is 60 BPM.
    Tempo(t, 480, 1000000);
    Event(t, 0, {0x80, 60, 0});
    Event(t, 240, {0xB1, 7, 100});
    Event(t, 0, {0xC1, 5});           // two-byte message
    Event(t, 0, {0xE1, 0x00, 0x40});  // pitch bend centre
    Event(t, 0, {0xD1, 33});          // channel pressure, two bytes
    const CStandardMidiFile file = ParseOk(File(Header(0, 1, 480), {Track(t)}));

    const auto& e = file.GetEvents();
    // Seven channel messages; the tempo change goes into the tempo map and is not counted as an
    // event.
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e[1].status, 0x90);
    EXPECT_EQ(e[1].data1, 62);
    EXPECT_DOUBLE_EQ(e[1].seconds, 0.5);
    EXPECT_DOUBLE_EQ(e[2].seconds, 1.0);  // tick 960 at 120 BPM
    EXPECT_DOUBLE_EQ(e[3].seconds, 1.5);  // 240 ticks at 60 BPM = 0.5 s
    EXPECT_EQ(e[4].status, 0xC1);
    EXPECT_EQ(e[4].data1, 5);
    // A message with a single data byte reports its second one as 0.
    EXPECT_EQ(e[4].data2, 0);
    EXPECT_EQ(e[6].data1, 33);
    EXPECT_DOUBLE_EQ(file.GetLastEventSeconds(), 1.5);
    // A tempo holds from its own instant on: just before 1.0 s it is still 120 BPM, at exactly 1.0
    // s already 60.
    EXPECT_DOUBLE_EQ(file.GetTempoAt(0.9), 120.0);
    EXPECT_DOUBLE_EQ(file.GetTempoAt(1.0), 60.0);
    // The first second at 120 BPM covers 2 beats and the next half second at 60 BPM covers 0.5,
    // which makes 2.5.
    EXPECT_DOUBLE_EQ(file.GetBeatPositionAt(1.5), 2.5);
}

TEST(CStandardMidiFile, MergesFormatOneTracksByTickThenTrack) {
    Bytes conductor;
    Tempo(conductor, 0, 250000);                                          // 240 BPM
    // The denominator is stored as a power of two: the second 0x03 means 2^3 = 8.
    Append(conductor, {0x00, 0xFF, 0x58, 0x04, 0x03, 0x03, 0x18, 0x08});  // 3/8
    Bytes a, b;
    // Both tracks play at tick 96, so time alone cannot order their events and the track number
    // has to decide.
    Event(a, 96, {0x90, 64, 80});
    Event(b, 96, {0x91, 67, 80});
    Event(b, 0, {0xFF, 0x01, 0x02, 'h', 'i'});    // a text event is read past
    Event(a, 0, {0xF0, 0x03, 0x7E, 0x01, 0xF7});  // as is system-exclusive
    Event(a, 0, {64, 0});                         // running status goes on after it: note-on 64, velocity 0
    const CStandardMidiFile file = ParseOk(File(Header(1, 3, 96), {Track(conductor), Track(a), Track(b)}));
    ASSERT_EQ(file.GetEvents().size(), 3u);
    EXPECT_EQ(file.GetEvents()[0].status, 0x90);
    // Tracks count from 0 with the conductor as the first, so the first playing track is 1.
    EXPECT_EQ(file.GetEvents()[0].track, 1);
    // A note-on with velocity 0 keeps its status 0x90; the reader does not turn it into a
    // note-off. Both events of this track come before the other track's, as all three share a
    // tick.
    EXPECT_EQ(file.GetEvents()[1].status, 0x90);
    EXPECT_EQ(file.GetEvents()[1].data2, 0);
    EXPECT_EQ(file.GetEvents()[2].status, 0x91);
    // 96 ticks are one quarter, and a quarter at 240 BPM lasts 0.25 s. The tempo stands in another
    // track, so it must apply to the whole file.
    EXPECT_DOUBLE_EQ(file.GetEvents()[2].seconds, 0.25);
    EXPECT_EQ(file.GetTimeSignatureAt(0.1).numerator, 3);
    EXPECT_EQ(file.GetTimeSignatureAt(0.1).denominator, 8);
}

TEST(CStandardMidiFile, TimesSmpteFilesInFrames) {
    Bytes t;
    Event(t, 100, {0x90, 60, 1});
    // 25 frames per second (-25 as a byte), 40 ticks per frame: 1000 ticks per second.
    const CStandardMidiFile file = ParseOk(File(Header(0, 1, (0xE7 << 8) | 40), {Track(t)}));
    ASSERT_EQ(file.GetEvents().size(), 1u);
    EXPECT_NEAR(file.GetEvents()[0].seconds, 0.1, 1e-12);
    // A file timed in frames has no ticks per quarter, which is reported as 0.
    EXPECT_EQ(file.GetTicksPerQuarter(), 0);
}

TEST(CStandardMidiFile, SkipsForeignChunksAndIgnoresBytesAfterTheEndOfTrack) {
    Bytes t;
    Event(t, 0, {0x90, 60, 100});
    // The chunk's length covers the two junk bytes too, so the reader has to stop at the
    // end-of-track event and not at the end of the chunk. Otherwise 0x55 would be taken for a
    // delta time and 0x66 for the start of another event.
    Append(t, {0x00, 0xFF, 0x2F, 0x00, 0x55, 0x66});  // junk after the end of the track
    // An unknown chunk type with a length of 2 and two bytes of contents; the reader needs that
    // length to find the track behind it.
    Bytes foreign = {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2};
    // No end of track is appended here, because the bytes above already hold one.
    const CStandardMidiFile file = ParseOk(File(Header(0, 1, 480), {foreign, Track(t, false)}));
    EXPECT_EQ(file.GetEvents().size(), 1u);
}

TEST(CStandardMidiFile, RefusesDamagedFilesWithAMessageThatSaysWhy) {
    Bytes good;
    Event(good, 0, {0x90, 60, 100});
    struct SCase {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    Bytes noStatus, longDelta, cutMeta, badData, badTempo, cutMessage, realtime;
    // The track opens with a data byte, before any status that it could run on from.
    Event(noStatus, 0, {60, 100});
    // Four bytes with the high bit set call for a fifth, one more than a delta time may have.
    Append(longDelta, {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1});
    // The text event declares 0x40 = 64 bytes and only one follows.
    Append(cutMeta, {0x00, 0xFF, 0x01, 0x40, 'a'});
    Event(badData, 0, {0x90, 0x80, 1});
    Append(badTempo, {0x00, 0xFF, 0x51, 0x02, 0x01, 0x02});
    // The velocity is missing. The case below builds this track without an end of track, since its
    // leading 0x00 would be read as that velocity.
    Append(cutMessage, {0x00, 0x90, 60});
    Event(realtime, 0, {0xF8});
    Bytes trackTooLong = Track(good);
    // Bytes 4 to 7 of a chunk are its big-endian length, so index 7 is the lowest byte: 127
    // declared, 8 present.
    trackTooLong[7] = 0x7F;  // declares far more than the file holds
    Bytes headerTooLong = Header(0, 1, 480);
    // The same for the header: 64 bytes declared where 6 follow.
    headerTooLong[7] = 0x40;
    // Each case breaks one thing, so the message can be tied to it. The "wrong magic" bytes, for
    // example, would be a valid header but for the first four. In "bad SMPTE" the upper byte 0xE0
    // is -32, and 32 is not an SMPTE frame rate.
    const SCase cases[] = {
        {"empty", {}, "not a standard MIDI file"},
        {"wrong magic", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0}, "not a standard MIDI file"},
        {"header length", File(headerTooLong, {}), "header chunk's length"},
        {"format 2", File(Header(2, 1, 480), {Track(good)}), "format 2"},
        {"format 7", File(Header(7, 1, 480), {Track(good)}), "unknown format"},
        {"format 0, two tracks", File(Header(0, 2, 480), {Track(good), Track(good)}), "format 0 has one"},
        {"no tracks", File(Header(1, 0, 480), {}), "tracks"},
        {"division 0", File(Header(0, 1, 0), {Track(good)}), "0 ticks per quarter"},
        {"bad SMPTE", File(Header(0, 1, (0xE0 << 8) | 10), {Track(good)}), "SMPTE"},
        {"missing track", File(Header(1, 2, 480), {Track(good)}), "holds 1"},
        {"track past the end", File(Header(0, 1, 480), {trackTooLong}), "more than the file holds"},
        {"no running status", File(Header(0, 1, 480), {Track(noStatus)}), "without a status"},
        {"delta of five bytes", File(Header(0, 1, 480), {Track(longDelta)}), "longer than four bytes"},
        {"meta past the track", File(Header(0, 1, 480), {Track(cutMeta, false)}), "runs past the end"},
        {"data byte 128", File(Header(0, 1, 480), {Track(badData)}), "above 127"},
        {"tempo of two bytes", File(Header(0, 1, 480), {Track(badTempo)}), "tempo"},
        {"cut message", File(Header(0, 1, 480), {Track(cutMessage, false)}), "ends inside a channel message"},
        {"real-time byte", File(Header(0, 1, 480), {Track(realtime)}), "not allowed"},
    };
    for (const SCase& c : cases) {
        CStandardMidiFile file;
        std::string error;
        EXPECT_FALSE(file.Parse(c.bytes.data(), c.bytes.size(), "bad.mid", error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // rfind from position 0 can match only at the start, so this demands that the message
        // begins with the file's name.
        EXPECT_EQ(error.rfind("bad.mid", 0), 0u) << c.what << ": " << error;
    }
}

TEST(CStandardMidiFile, ReadsTheBuiltInPhrase) {
    const Bytes phrase = CBuiltInPhrase::GetMidiFile();
    const CStandardMidiFile file = ParseOk(phrase);
    int on = 0, off = 0;
    // Whatever is not a note-on of channel 1 counts as off, so a stray event of another kind would
    // push that count past 12.
    for (const SMidiFileEvent& e : file.GetEvents()) (e.status == 0x90 ? on : off) += 1;
    EXPECT_EQ(on, 12);
    EXPECT_EQ(off, 12);
    EXPECT_DOUBLE_EQ(file.GetEvents().front().seconds, 0.0);
    EXPECT_NEAR(file.GetLastEventSeconds(), 3.5, 1e-9);
}
