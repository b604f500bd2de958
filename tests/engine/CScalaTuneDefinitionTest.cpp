// Scala scales and keyboard mappings: pitch tables, real-world files, refused files, start-up, global scale, imports.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/CMidiSynthEngine.h"
#include "engine/CScalaTuneDefinition.h"
#include "engine/SScalaKeyboardMapping.h"
#include "foundation/CUserFile.h"
#include "platform/foundation/CUIHelpers.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

using enginetest::EngineTest;

// Lines starting with "!" are comments. The first other line is the description, the next the
// count, then come the degrees. A number with a dot is in cents, which "200." also is, and 2/1 is
// a ratio.
const char* const kEqualTemperedRatio =
    "! et12.scl\n!\n12-tone equal temperament\n12\n!\n"
    "100.0\n200.\n300.0\n400.0\n500.0\n600.0\n700.0\n800.0\n900.0\n1000.0\n1100.0\n2/1\n";
// The same scale with its octave in cents and blanks before the values, so that both spellings can
// be compared key by key.
const char* const kEqualTemperedCents =
    "! et12 with cents\n12-tone equal temperament\n 12\n"
    " 100.0\n 200.0\n 300.0\n 400.0\n 500.0\n 600.0\n 700.0\n 800.0\n 900.0\n 1000.0\n 1100.0\n 1200.0\n";
// Seven degrees: a major scale in cents.
const char* const kMajor = "Major\n7\n200.0\n400.0\n500.0\n700.0\n900.0\n1100.0\n1200.0\n";

// Tests work in one of two ways: Load reads a single file from a folder of the test's own, or the
// test lays out the scales folders itself and calls LoadScalaTuneDefinitions as the start-up does.
class ScalaTest : public EngineTest {
protected:
    // Also used for keyboard mappings. A mapping belongs to the scale file with the same name
    // beside it, so it has to be written before that scale is loaded.
    std::string Write(const std::string& name, const std::string& contents) {
        std::string path = m_root.File("in/" + name);
        testsupport::WriteTextFile(path, contents);
        return path;
    }

    // The caller owns the returned scale. A refused file gives null, with the reason in result
    // when one is passed. The pitch tables are built by LoadScale, so they are read only after
    // that call.
    std::unique_ptr<CScalaTuneDefinition> Load(const std::string& name, const std::string& contents,
                                               eScalaLoadResults* result = nullptr) {
        std::string path = Write(name, contents);
        std::unique_ptr<CScalaTuneDefinition> scale(Engine().LoadScalaTuneDefinition(path.c_str(), "User", result));
        if (scale) scale->LoadScale();
        return scale;
    }

    // Pitch tables count 128 units per semitone, or 1.28 per cent. The cut goes towards zero:
    // 701.955 cents are 898.5 units and give 898.
    static int Units(double cents) { return static_cast<int>(cents * 1.28); }
};

TEST_F(ScalaTest, RatioAndDecimalOctaveGiveIdenticalEqualTemperedTables) {
    auto ratio = Load("et12.scl", kEqualTemperedRatio);
    auto cents = Load("et12c.scl", kEqualTemperedCents);
    ASSERT_TRUE(ratio && cents);
    // The name comes from the file name without its extension, the description from the text in
    // the file.
    EXPECT_STREQ("et12", ratio->GetName());
    EXPECT_STREQ("12-tone equal temperament", ratio->GetDescription());
    EXPECT_EQ(12, ratio->GetNumberOfDegrees());
    for (int key = 0; key < 128; ++key) {
        // With the root on key 60 at its usual pitch, each key of equal temperament stands at key
        // * 128, so key 69 is 8832.
        EXPECT_EQ(key * 128, ratio->GetDirectTable()[key]) << key;
        EXPECT_EQ(cents->GetDirectTable()[key], ratio->GetDirectTable()[key]) << key;
        EXPECT_EQ(key * 128, ratio->GetTwelveKeyTable()[key]) << key;
        EXPECT_EQ(cents->GetTwelveKeyTable()[key], ratio->GetTwelveKeyTable()[key]) << key;
        EXPECT_EQ(key % 12, ratio->GetTwelveKeyMarks()[key]) << key;
        // A root mark is 0 on keys that play the root degree and -1 on the others.
        EXPECT_EQ(key % 12 == 0 ? 0 : -1, ratio->GetRootMarks()[key]) << key;
    }
}

// Without a dot the 2 is read as 2/1, which is 1200 cents; as a cents value it would be a step of
// only 2 cents.
TEST_F(ScalaTest, BareWholeNumberIsARatio) {
    auto scale = Load("two.scl", "octave only\n1\n2\n");
    ASSERT_TRUE(scale);
    EXPECT_NEAR(1200.0f, scale->GetPeriod(), 0.001f);
    // One degree per key, an octave apart.
    EXPECT_EQ(60 * 128, scale->GetDirectTable()[60]);
    // 1536 units are twelve semitones of 128, one octave.
    EXPECT_EQ(60 * 128 + 1536, scale->GetDirectTable()[61]);
    EXPECT_EQ(60 * 128 - 1536, scale->GetDirectTable()[59]);
}

TEST_F(ScalaTest, RealWorldFormatting) {
    // CR LF ends, tabs, leading blanks, text after the value, comments between lines, blank
    // lines, a blank description and lines beyond the count.
    const char* file =
        "! odd.scl\r\n"
        "!\r\n"
        "\r\n"
        "  5   ! degrees\r\n"
        "! the degrees follow\r\n"
        "\t9/8\tmajor second\r\n"
        "\r\n"
        "   386.3137 cents\r\n"
        "3/2 perfect fifth\r\n"
        "   5/3\r\n"
        " 2/1 octave\r\n"
        "1.5 extra line ignored\r\n"
        "\r\n";
    auto scale = Load("odd.scl", file);
    ASSERT_TRUE(scale);
    // Only comment lines are skipped ahead of the description, so the empty line after them is the
    // description itself. Blank lines further down are passed over.
    EXPECT_STREQ("", scale->GetDescription());
    EXPECT_EQ(5, scale->GetNumberOfDegrees());
    // 9/8 is 1200 * log2(1.125), about 203.91 cents. The words and tabs around the value have no
    // effect.
    EXPECT_NEAR(203.91, scale->GetDegree(1), 0.01);
    EXPECT_NEAR(386.3137, scale->GetDegree(2), 0.001);
    EXPECT_NEAR(701.955, scale->GetDegree(3), 0.01);
    EXPECT_NEAR(884.359, scale->GetDegree(4), 0.01);
    EXPECT_NEAR(1200.0, scale->GetDegree(5), 0.01);
    // Key 63 is three keys above the root and so plays degree 3, the fifth at 898 units.
    EXPECT_EQ(60 * 128 + Units(scale->GetDegree(3)), scale->GetDirectTable()[63]);
}

// A count past the most keeps the first 128 degrees, and lines past the count are not read.
TEST_F(ScalaTest, ACountTakesItsDegreesAndNoMore) {
    // The count of 200 is first cut to 128, and the 130 lines are enough for that, so the file is
    // accepted.
    std::string many = "many\n200\n";
    for (int k = 1; k <= 130; ++k) many += std::to_string(k * 10) + ".0\n";
    auto scale = Load("many.scl", many);
    ASSERT_TRUE(scale);
    EXPECT_EQ(CScalaTuneDefinition::kMaxDegrees, scale->GetNumberOfDegrees());
    EXPECT_FLOAT_EQ(1280.0f, scale->GetDegree(128));
    // The last line would be refused as a bad degree if it were read.
    auto extra = Load("extra.scl", "two and more\n2\n700.0\n1200.0\nnot a degree\n");
    ASSERT_TRUE(extra);
    EXPECT_EQ(2, extra->GetNumberOfDegrees());
    EXPECT_FLOAT_EQ(1200.0f, extra->GetPeriod());
}

TEST_F(ScalaTest, SevenDegreesDirectAndTwelveKeyLayouts) {
    auto scale = Load("major.scl", kMajor);
    ASSERT_TRUE(scale);
    const int32_t* direct = scale->GetDirectTable();
    const int32_t* twelve = scale->GetTwelveKeyTable();
    const int major[] = {0, 200, 400, 500, 700, 900, 1100};
    // Degrees fill consecutive keys, so the seven degrees take 60 to 66 and key 67 begins the next
    // period, 1200 cents up.
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(60 * 128 + Units(major[k]), direct[60 + k]) << k;
        EXPECT_EQ(60 * 128 + Units(1200 + major[k]), direct[67 + k]) << k;
    }
    // Key 59 is the last degree of the period below: -1200 + 1100 = -100 cents.
    EXPECT_EQ(60 * 128 + Units(-1200 + 1100), direct[59]);
    // The twelve-key layout keeps the octave on every twelfth key and interpolates the
    // keys without a degree.
    for (int octave = -5; octave <= 5; ++octave) {
        int key = 60 + 12 * octave;
        if (key >= 0 && key < 128) {
            EXPECT_EQ(key * 128, twelve[key]) << key;
        }
    }
    EXPECT_EQ(61 * 128, twelve[61]);  // between 0 and 200 cents
    EXPECT_EQ(66 * 128, twelve[66]);  // between 500 and 700 cents
    // A key filled by interpolation carries the mark -1. The other marks are slot numbers and not
    // degrees: key 62 has mark 2 although it plays degree 1.
    EXPECT_EQ(-1, scale->GetTwelveKeyMarks()[61]);
    EXPECT_EQ(2, scale->GetTwelveKeyMarks()[62]);
    EXPECT_EQ(11, scale->GetTwelveKeyMarks()[71]);
    // Root marks follow the direct layout, where the root returns after seven keys, so 67 has one
    // and 72 does not.
    EXPECT_EQ(0, scale->GetRootMarks()[67]);
    EXPECT_EQ(-1, scale->GetRootMarks()[72]);
    // Fewer than 13 degrees with keyboard mapping 1 plays the twelve-key table.
    EXPECT_EQ(twelve, scale->GetTuneTable(1));
    // The pointers are compared, so each mapping must hand out the table itself and not a copy.
    EXPECT_EQ(direct, scale->GetTuneTable(0));
}

// 100 and 110 cents both fall nearest to slot 1. The slot takes their mean, 105 cents or 134
// units, and slot 2 is left to interpolation.
TEST_F(ScalaTest, DegreesTenCentsApartShareOneSlot) {
    auto scale = Load("close.scl", "close\n5\n100.0\n110.0\n400.0\n700.0\n1200.0\n");
    ASSERT_TRUE(scale);
    const int32_t* twelve = scale->GetTwelveKeyTable();
    EXPECT_EQ(60 * 128 + Units(105.0), twelve[61]);
    EXPECT_EQ(1, scale->GetTwelveKeyMarks()[61]);
    EXPECT_EQ(-1, scale->GetTwelveKeyMarks()[62]);
    EXPECT_EQ(4, scale->GetTwelveKeyMarks()[64]);
    EXPECT_EQ(60 * 128 + Units(400.0), twelve[64]);
}

// A degree's slot is its nearest semitone, so 1000 cents go to slot 10 and 1500 cents would need
// slot 15. Key 72 still plays the period, here 1900 cents.
TEST_F(ScalaTest, PeriodBeyondAnOctaveLeavesHighDegreesOutOfTheTwelveKeyTable) {
    auto scale = Load("wide.scl", "tritave-like\n5\n300.0\n700.0\n1000.0\n1500.0\n1900.0\n");
    ASSERT_TRUE(scale);
    const int32_t* twelve = scale->GetTwelveKeyTable();
    // 1500 cents has no slot; slot 11 is interpolated between 1000 and the period.
    EXPECT_EQ(60 * 128 + Units(1450.0), twelve[71]);
    EXPECT_EQ(-1, scale->GetTwelveKeyMarks()[71]);
    EXPECT_EQ(60 * 128 + Units(1900.0), twelve[72]);
    // Marks are slot numbers below twelve, so a degree that lies beyond the slots must not leave
    // one.
    for (int key = 0; key < 128; ++key) EXPECT_LT(scale->GetTwelveKeyMarks()[key], 12);
    // The direct table keeps every degree.
    EXPECT_EQ(60 * 128 + Units(1500.0), scale->GetDirectTable()[64]);
}

TEST_F(ScalaTest, KeyboardMappingReplacesTheRootMappingAndTunesItsReferenceKey) {
    // The fields are, in order: pattern size 3, first key 0, last key 127, middle key 62,
    // reference key 69, its frequency 440, the degree of the formal octave 12, and the entries 0,
    // 4 and 7.
    Write("mapped.kbm", "! mapped.kbm\n3\n0\n127\n62\n69\n440.0\n12\n! mapping\n0\n4\n7\n");
    auto scale = Load("mapped.scl", kEqualTemperedCents);
    ASSERT_TRUE(scale);
    ASSERT_TRUE(scale->HasKeyboardMapping());
    const int32_t* direct = scale->GetDirectTable();
    // Key 69 plays degree 4 two patterns above the middle key, 2800 cents up, at 440 Hz: the
    // middle key sounds 2800 cents below A4, at key 41's pitch.
    EXPECT_EQ(69 * 128, direct[69]);
    // Key 69 is 7 keys above the middle key, that is two patterns of 3 and one entry more: 2 *
    // 1200 + 400 = 2800 cents. 28 semitones below 69 is 41.
    const int base = 41 * 128;
    EXPECT_EQ(base, direct[62]);
    // 512 and 896 units are degrees 4 and 7, at 400 and 700 cents. Key 65 starts the next pattern,
    // one octave above the middle key.
    EXPECT_EQ(base + 512, direct[63]);
    EXPECT_EQ(base + 896, direct[64]);
    EXPECT_EQ(base + 1536, direct[65]);
    // Key 61 plays the last entry of the pattern below, degree 7 less one octave.
    EXPECT_EQ(base + Units(-1200 + 700), direct[61]);
    // With a keyboard mapping the twelve-key table gives the same pitch as the direct one.
    EXPECT_EQ(direct[61], scale->GetTwelveKeyTable()[61]);
    // Roots return with the pattern, every three keys from 62, and not with the octave.
    EXPECT_EQ(0, scale->GetRootMarks()[59]);
    EXPECT_EQ(0, scale->GetRootMarks()[65]);
    EXPECT_EQ(-1, scale->GetRootMarks()[66]);
    // A mapping that silences no key gives a null pointer instead of a table of zeros, so callers
    // have to test for it.
    EXPECT_EQ(nullptr, scale->GetSilentKeys());
}

// Keys marked "x", and keys of the pattern the file gives no entry, play nothing; an entry may
// name the period; the formal octave is the interval from one pattern to the next.
TEST_F(ScalaTest, KeyboardMappingSilencesUnmappedKeysAndRepeatsByTheFormalOctave) {
    // Entry 1 is "x" and the last entry is degree 12, the period itself. The reference key 69
    // plays degree 9, 900 cents up at 440 Hz, which leaves key 60 at its usual pitch.
    Write("edge.kbm", "12\n0\n127\n60\n69\n440.0\n12\n0\nx\n2\n3\n4\n5\n6\n7\n8\n9\n10\n12\n");
    auto scale = Load("edge.scl", kEqualTemperedCents);
    ASSERT_TRUE(scale);
    ASSERT_NE(nullptr, scale->GetSilentKeys());
    // Adding 120 keeps the left side of % positive for keys below 60: key 1 gives 61 % 12 = 1 and
    // is silent, where a negative remainder would not match.
    for (int key = 0; key < 128; ++key)
        EXPECT_EQ((key - 60 + 120) % 12 == 1 ? 1 : 0, scale->GetSilentKeys()[key]) << key;
    EXPECT_EQ(60 * 128, scale->GetDirectTable()[60]);
    EXPECT_EQ(60 * 128 + 1536, scale->GetDirectTable()[71]);  // degree 12 is the period

    // Seven degrees over eight keys, the eighth without an entry; the pattern repeats by the
    // fourth degree (700 cents), and key 69 (degree 1 of the second pattern, 900 cents above the
    // middle key) is at 440 Hz.
    Write("fifths.kbm", "8\n0\n127\n60\n69\n440.0\n4\n0\n1\n2\n3\n4\n5\n6\n");
    auto fifths = Load("fifths.scl", kMajor);
    ASSERT_TRUE(fifths);
    const int32_t* direct = fifths->GetDirectTable();
    // Key 69 is one pattern of eight keys and one entry above the middle key: 700 + 200 = 900
    // cents, so the middle key lands on 60 * 128.
    EXPECT_EQ(69 * 128, direct[69]);
    EXPECT_EQ(60 * 128, direct[60]);
    // Keys 68 and 52 start the patterns above and below, which are a fifth away and not an octave.
    EXPECT_EQ(60 * 128 + Units(700), direct[68]);
    EXPECT_EQ(60 * 128 + Units(-700), direct[52]);
    // Keys 67 and 59 are the eighth keys of their patterns, for which the file has no entry; 66 is
    // the seventh and sounds.
    EXPECT_EQ(1, fifths->GetSilentKeys()[67]);
    EXPECT_EQ(1, fifths->GetSilentKeys()[59]);
    EXPECT_EQ(0, fifths->GetSilentKeys()[66]);
}

// The linear mapping (map size 0): every key one degree above the one below, whatever the
// count, with the reference key at its frequency.
TEST_F(ScalaTest, ALinearMappingPlaysEveryDegreeOnConsecutiveKeys) {
    // std::to_string writes a decimal point, so the values are read as cents, the last as
    // 1200.000000.
    std::string nineteen = "19-tone equal temperament\n19\n";
    for (int k = 1; k <= 19; ++k) nineteen += std::to_string(1200.0 * k / 19.0) + "\n";
    Write("19.kbm", "! linear\n0\n0\n127\n60\n69\n440.0\n19\n");
    auto scale = Load("19.scl", nineteen);
    ASSERT_TRUE(scale);
    const int32_t* direct = scale->GetDirectTable();
    EXPECT_EQ(69 * 128, direct[69]);
    // 19 keys above the reference key the pitch is one octave higher.
    EXPECT_EQ(69 * 128 + 1536, direct[88]);
    // A step is 1536 / 19, about 80.84 units. The table holds integers, so the differences vary by
    // a unit around it.
    for (int key = 1; key < 128; ++key) EXPECT_NEAR(direct[key] - direct[key - 1], 1536.0 / 19.0, 1.0) << key;
    EXPECT_EQ(direct[50], scale->GetTwelveKeyTable()[50]);
    // Roots are counted from the middle key 60, so 79 has one. Key 69 only sets the frequency.
    EXPECT_EQ(0, scale->GetRootMarks()[79]);
    EXPECT_EQ(-1, scale->GetRootMarks()[69]);
    EXPECT_EQ(nullptr, scale->GetSilentKeys());
}

// LoadScale is not called again after the change: SetRootNote has to leave the direct table, the
// twelve-key table and the root marks all in step with the new root.
TEST_F(ScalaTest, ChangingTheRootNoteRebuildsAtOnce) {
    auto scale = Load("major.scl", kMajor);
    ASSERT_TRUE(scale);
    scale->SetRootNote(62);
    EXPECT_EQ(62 * 128, scale->GetDirectTable()[62]);
    EXPECT_EQ(62 * 128 + Units(200), scale->GetDirectTable()[63]);
    EXPECT_EQ(0, scale->GetRootMarks()[62]);
    EXPECT_EQ(62 * 128, scale->GetTwelveKeyTable()[62]);
}

// Degree k is k * 100 cents, so a key that plays the degree of its own number stands at key * 128
// units. The count of 200 is cut to 128 here too.
TEST_F(ScalaTest, FullKeyboardScaleTunesEveryKeyAbsolutely) {
    std::string file = "absolute\n200\n";
    for (int k = 1; k <= 130; ++k) file += std::to_string(k * 100) + ".0\n";
    auto scale = Load("abs.scl", file);
    ASSERT_TRUE(scale);
    EXPECT_EQ(128, scale->GetNumberOfDegrees());
    for (int key = 0; key < 128; ++key) EXPECT_EQ(key * 128, scale->GetDirectTable()[key]) << key;
}

TEST_F(ScalaTest, MalformedScaleFilesAreRefused) {
    // A file that ends after its description is taken to have twelve degrees and so has too few,
    // while one without a description has none. A count over the limit is cut first, and is
    // refused here because only one degree follows.
    const struct {
        const char* contents;
        eScalaLoadResults expected;
    } cases[] = {
        {"", eScalaLoadNoDegrees},
        {"! only comments\n!\n", eScalaLoadNoDegrees},
        {"zero\n0\n", eScalaLoadNoDegrees},
        {"negative\n-4\n100.0\n", eScalaLoadNoDegrees},
        {"word\ntwelve\n100.0\n", eScalaLoadNoDegrees},
        {"text degree\n2\nabc\n2/1\n", eScalaLoadBadDegree},
        {"zero denominator\n1\n3/0\n", eScalaLoadBadDegree},
        {"zero numerator\n1\n0/2\n", eScalaLoadBadDegree},
        {"zero ratio\n1\n0\n", eScalaLoadBadDegree},
        {"negative ratio\n1\n-3/2\n", eScalaLoadBadDegree},
        {"half ratio\n1\n3/\n", eScalaLoadBadDegree},
        {"huge cents\n1\n99999999.0\n", eScalaLoadBadDegree},
        {"lone dot\n1\n.\n", eScalaLoadBadDegree},
        // Degrees left out would all play the root note.
        {"three of twelve\n12\n100.0\n200.0\n300.0\n", eScalaLoadTooFewDegrees},
        {"! comments do not count\nfive of six\n6\n!\n100.0\n200.0\n! 300.0\n400.0\n500.0\n\n",
         eScalaLoadTooFewDegrees},
        {"count only\n7\n", eScalaLoadTooFewDegrees},
        {"just a description, so twelve\n", eScalaLoadTooFewDegrees},
        {"over the most\n300\n100.0\n", eScalaLoadTooFewDegrees},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Starts as OK in each round, so a refusal that does not write its reason fails the check
        // below.
        eScalaLoadResults result = eScalaLoadOK;
        auto scale = Load("bad" + std::to_string(n++) + ".scl", c.contents, &result);
        EXPECT_EQ(nullptr, scale.get()) << c.contents;
        EXPECT_EQ(c.expected, result) << c.contents;
    }
    eScalaLoadResults result = eScalaLoadOK;
    // A path with no file and a path to a folder are refused for different reasons. Null is
    // expected both times, so there is nothing to delete.
    EXPECT_EQ(nullptr, Engine().LoadScalaTuneDefinition(m_root.File("none.scl").c_str(), "User", &result));
    EXPECT_EQ(eScalaLoadCannotRead, result);
    EXPECT_EQ(nullptr, Engine().LoadScalaTuneDefinition(m_root.Path().c_str(), "User", &result));
    EXPECT_EQ(eScalaLoadNotRegular, result);
}

// Files of the scales folders that no reader takes are refused before a byte is read, and told
// by name at start-up: a named pipe (which would hold a plain open, and so the start, until
// something wrote to it), a file past the most a scale holds (sparse, so it takes no room on
// disk; read, it would fill 2 GB of memory), and the same as keyboard mappings.
TEST_F(ScalaTest, PipesAndHugeFilesInTheScalesFoldersAreRefusedUnreadAndNamed) {
    testsupport::WriteTextFile(m_resources + "/Scales/Chromatic.scl", kEqualTemperedCents);
    const std::string user = Path(eSettingAppGroupFolder) + "/Scales";
    testsupport::WriteTextFile(user + "/Fine.scl", kMajor);
    // The pipe has no writer, so a plain open for reading would block here and the test would hang
    // instead of failing.
    ASSERT_EQ(0, ::mkfifo((user + "/Pipe.scl").c_str(), 0600));
    const std::string huge = user + "/Huge.scl";
    testsupport::WriteTextFile(huge, kMajor);
    std::filesystem::resize_file(huge, uintmax_t{2} << 30);
    testsupport::WriteTextFile(user + "/Mapped.scl", kMajor);
    ASSERT_EQ(0, ::mkfifo((user + "/Mapped.kbm").c_str(), 0600));
    // The scale itself is good; only its mapping, one byte over the limit, causes the refusal.
    testsupport::WriteTextFile(user + "/Wide.scl", kMajor);
    testsupport::WriteTextFile(user + "/Wide.kbm", "");
    std::filesystem::resize_file(user + "/Wide.kbm", CUserFile::kMaxScaleBytes + 1);
    // At the most, a file is read.
    std::string padded = std::string("Padded\n7\n200.0\n400.0\n500.0\n700.0\n900.0\n1100.0\n1200.0\n");
    // The padding is one comment line, so the scale stays valid. The "!" and the line end account
    // for the 2 taken off, which brings the size to exactly the limit.
    padded += "!" + std::string(CUserFile::kMaxScaleBytes - padded.size() - 2, ' ') + "\n";
    ASSERT_EQ(CUserFile::kMaxScaleBytes, padded.size());
    testsupport::WriteTextFile(user + "/Padded.scl", padded);

    CUIHelpers::ClearMessages();
    Engine().LoadScalaTuneDefinitions();
    // Chromatic, Fine and Padded are left. The installed scale comes first, so the two user scales
    // are at 1 and 2 in either order.
    ASSERT_EQ(3, Engine().GetNumberOfScales());
    // The user's folder is read in the order it lists.
    EXPECT_EQ((std::set<std::string>{"Fine", "Padded"}),
              (std::set<std::string>{Engine().GetScale(1)->GetName(), Engine().GetScale(2)->GetName()}));
    std::map<std::string, eScalaLoadResults> refused;
    for (const SRefusedScale& scale : Engine().GetRefusedScales())
        refused[std::filesystem::path(scale.path).filename().string()] = scale.reason;
    // Refusals are listed under the scale's path even when the mapping is at fault; the reason
    // tells the two apart.
    const std::map<std::string, eScalaLoadResults> expected = {{"Pipe.scl", eScalaLoadNotRegular},
                                                               {"Huge.scl", eScalaLoadTooLarge},
                                                               {"Mapped.scl", eScalaLoadMappingNotRegular},
                                                               {"Wide.scl", eScalaLoadMappingTooLarge}};
    EXPECT_EQ(expected, refused);
    const std::string message = CUIHelpers::GetLastMessageText();
    // The leading line break makes sure the file name stands at the start of its own line in the
    // message.
    EXPECT_NE(message.find("\nPipe.scl: it is not a regular file (a named pipe, a device or a folder).\n"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("\nHuge.scl: it is larger than 1 MB, more than any scale file holds, and was not read.\n"),
              std::string::npos)
        << message;
    // The warnings give the full path, whereas the message to the user shows only the file name.
    bool named = false;
    for (const std::string& warning : Engine().GetScaleWarnings())
        named = named || warning == "the scale file " + huge +
                                        " was not loaded: it is larger than 1 MB, more than any scale file holds, "
                                        "and was not read";
    EXPECT_TRUE(named);
}

TEST_F(ScalaTest, MalformedKeyboardMappingsRefuseTheirScale) {
    // Two ways to have too many entries are tried: a declared size of 161, and a size of 12
    // followed by 170 entry lines.
    std::string tooManyLines = "12\n0\n127\n60\n69\n440.0\n12\n";
    for (int k = 0; k < 170; ++k) tooManyLines += "0\n";
    // The scale has twelve degrees, so an entry or a formal octave of 13 points past its end. Only
    // a plain "x" silences a key, so "xy" is a bad entry.
    const struct {
        std::string contents;
        eScalaLoadResults expected;
    } cases[] = {
        {"-3\n0\n127\n60\n69\n440.0\n12\n0\n", eScalaLoadBadMapSize},
        {"! nothing\n", eScalaLoadBadMapSize},
        {"161\n0\n127\n60\n69\n440.0\n12\n", eScalaLoadTooManyMappingEntries},
        {tooManyLines, eScalaLoadTooManyMappingEntries},
        {"3\n0\n127\n60\n69\n440.0\n12\n0\n13\n7\n", eScalaLoadBadMappingEntry},
        {"3\n0\n127\n60\n69\n440.0\n12\n0\n-1\n7\n", eScalaLoadBadMappingEntry},
        {"3\n0\n127\n60\n69\n440.0\n12\n0\nxy\n7\n", eScalaLoadBadMappingEntry},
        {"3\n0\n127\n", eScalaLoadBadKeyboardMapping},
        {"3\n0\n127\n200\n69\n440.0\n12\n0\n4\n7\n", eScalaLoadBadKeyboardMapping},
        {"3\n0\n127\n60\n128\n440.0\n12\n0\n4\n7\n", eScalaLoadBadReference},
        {"3\n0\n127\n60\n69\n0.0\n12\n0\n4\n7\n", eScalaLoadBadReference},
        {"3\n0\n127\n60\n69\nA4\n12\n0\n4\n7\n", eScalaLoadBadReference},
        {"3\n0\n127\n60\n69\n440.0\n13\n0\n4\n7\n", eScalaLoadBadFormalOctave},
        {"3\n0\n127\n60\n69\n440.0\n-1\n0\n4\n7\n", eScalaLoadBadFormalOctave},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string name = "map" + std::to_string(n++);
        // The mapping is written first, so that it is there when Load reads the scale. The scale's
        // own text is good, so the result can only come from the mapping.
        Write(name + ".kbm", c.contents);
        eScalaLoadResults result = eScalaLoadOK;
        auto scale = Load(name + ".scl", kEqualTemperedCents, &result);
        EXPECT_EQ(nullptr, scale.get()) << c.contents;
        EXPECT_EQ(c.expected, result) << c.contents;
    }
    eScalaLoadResults result = eScalaLoadOK;
    // Called directly and without a scale, the mapping loader tells an unreadable path in the same
    // way.
    EXPECT_EQ(nullptr, CMidiSynthEngine::LoadScalaKeyboardMapping(m_root.File("none.kbm").c_str(), &result));
    EXPECT_EQ(eScalaLoadCannotRead, result);
}

TEST_F(ScalaTest, StartUpLoadsInstalledAndUserScalesAndSelectsTheGlobalOne) {
    testsupport::WriteTextFile(m_resources + "/Scales/Chromatic.scl", kEqualTemperedCents);
    testsupport::WriteTextFile(m_resources + "/Scales/Zeta.scl", kMajor);
    testsupport::WriteTextFile(m_resources + "/Scales/Sub/Deep/Alpha.scl", kMajor);
    // Neither this file, which has no degrees, nor the text file below may take a place in the
    // list.
    testsupport::WriteTextFile(m_resources + "/Scales/Broken.scl", "broken\n0\n");
    testsupport::WriteTextFile(m_resources + "/Scales/notes.txt", "not a scale");
    std::string group = Path(eSettingAppGroupFolder);
    testsupport::WriteTextFile(group + "/Scales/Mine/Own.scl", kMajor);

    // The setting is in lower case while the file is named Zeta, so the match must ignore case.
    LoadWith("Global Scale Definition=zeta\r\nGlobal Scale Root Note=62\r\n");
    Engine().LoadScalaTuneDefinitions();
    ASSERT_EQ(4, Engine().GetNumberOfScales());
    // Installed scales sorted by path, then the user's.
    EXPECT_STREQ("Chromatic", Engine().GetScale(0)->GetName());
    EXPECT_STREQ("User", Engine().GetScale(0)->GetCategory());
    EXPECT_STREQ("Alpha", Engine().GetScale(1)->GetName());
    // The category is built from the folders below the scales folder, joined with backslashes.
    EXPECT_STREQ("User\\Sub\\Deep", Engine().GetScale(1)->GetCategory());
    EXPECT_STREQ("Zeta", Engine().GetScale(2)->GetName());
    EXPECT_STREQ("Own", Engine().GetScale(3)->GetName());
    EXPECT_STREQ("User\\Mine", Engine().GetScale(3)->GetCategory());
    // The root note of the settings reaches the other scales too, not just the global one.
    EXPECT_EQ(62, Engine().GetScale(3)->GetRootNote());

    // The global index counts from 1, as 0 stands for no global scale. Zeta is at 2 in the list,
    // so this is 3.
    EXPECT_EQ(3, Engine().GetGlobalScaleIndex());
    ASSERT_NE(nullptr, Engine().GetGlobalScale());
    EXPECT_TRUE(Engine().GetGlobalScale()->IsLoaded());
    EXPECT_EQ(2, Engine().GetScaleIndex("ZETA"));
    // An unknown name gives 0, the same as the first scale in the list, so the result alone does
    // not show whether the name was found.
    EXPECT_EQ(0, Engine().GetScaleIndex("nothing"));
    EXPECT_EQ(nullptr, Engine().GetScale(4));
    EXPECT_EQ(nullptr, Engine().GetScale(-1));

    Engine().SetGlobalScaleRootNote(64);
    // The global scale's table must follow the new root at once, without another load.
    EXPECT_EQ(64 * 128, Engine().GetGlobalScale()->GetDirectTable()[64]);
    EXPECT_EQ(64, Engine().GetScale(0)->GetRootNote());
}

TEST_F(ScalaTest, UnknownGlobalScaleSelectsChromaticAndPresetSelectsNone) {
    testsupport::WriteTextFile(m_resources + "/Scales/A.scl", kMajor);
    testsupport::WriteTextFile(m_resources + "/Scales/Chromatic.scl", kEqualTemperedCents);
    LoadWith("Global Scale Definition=Not Installed\r\n");
    Engine().LoadScalaTuneDefinitions();
    // Chromatic sorts after A and is at 1 in the list, which is 2 in the global index.
    EXPECT_EQ(2, Engine().GetGlobalScaleIndex());
    EXPECT_STREQ("Chromatic", Engine().GetGlobalScale()->GetName());

    RebuildEngine();
    LoadWith("Global Scale Definition=preset\r\n");
    Engine().LoadScalaTuneDefinitions();
    // The word "preset" selects no global scale: index 0 and a null pointer, with both scales
    // still in the list.
    EXPECT_EQ(0, Engine().GetGlobalScaleIndex());
    EXPECT_EQ(nullptr, Engine().GetGlobalScale());
}

// A refused scale file is told with its reason; "Chromatic" plays for the global scale it was,
// and the setting keeps its name, so that the mended file is chosen again.
TEST_F(ScalaTest, ARefusedScaleIsToldAndTheGlobalSettingKeepsItsName) {
    testsupport::WriteTextFile(m_resources + "/Scales/Chromatic.scl", kEqualTemperedCents);
    testsupport::WriteTextFile(m_resources + "/Scales/Just.scl", kMajor);
    // The reference frequency is the text A4, which is no number, so the scale is refused although
    // its own file is good.
    testsupport::WriteTextFile(m_resources + "/Scales/Just.kbm", "7\n0\n127\n60\n69\nA4\n7\n0\n1\n2\n3\n4\n5\n6\n");
    LoadWith("Global Scale Definition=Just\r\n");
    CUIHelpers::ClearMessages();
    Engine().LoadScalaTuneDefinitions();

    ASSERT_EQ(1u, Engine().GetRefusedScales().size());
    EXPECT_EQ(m_resources + "/Scales/Just.scl", Engine().GetRefusedScales()[0].path);
    EXPECT_EQ(eScalaLoadBadReference, Engine().GetRefusedScales()[0].reason);
    // The refusal and the replaced global scale are told together in one message.
    EXPECT_EQ(1, CUIHelpers::GetMessageCount());
    EXPECT_EQ(
        "This scale file was not loaded:\nJust.scl: its keyboard mapping's reference key is outside 0 to 127, "
        "or its frequency is not a positive number.\n\"Global Scale Definition\" names \"Just\", which is not "
        "loaded: \"Chromatic\" plays in its place.",
        CUIHelpers::GetLastMessageText());

    ASSERT_NE(nullptr, Engine().GetGlobalScale());
    EXPECT_STREQ("Chromatic", Engine().GetGlobalScale()->GetName());
    EXPECT_TRUE(Engine().IsGlobalScaleMissing());
    // Saving while the replacement plays must write the configured name and not "Chromatic".
    ASSERT_TRUE(Engine().SaveConfig());
    EXPECT_NE(std::string::npos,
              testsupport::ReadTextFile(UserConfigPath()).find("\r\nGlobal Scale Definition=Just\r\n"));

    // Mended, it loads and plays at the next start.
    testsupport::WriteTextFile(m_resources + "/Scales/Just.kbm", "7\n0\n127\n60\n69\n440.0\n7\n0\n1\n2\n3\n4\n5\n6\n");
    RebuildEngine();
    // Reads the settings saved above, so the kept name is what selects the scale again.
    Engine().LoadSettings();
    CUIHelpers::ClearMessages();
    Engine().LoadScalaTuneDefinitions();
    EXPECT_TRUE(Engine().GetRefusedScales().empty());
    EXPECT_EQ(0, CUIHelpers::GetMessageCount());
    ASSERT_NE(nullptr, Engine().GetGlobalScale());
    EXPECT_STREQ("Just", Engine().GetGlobalScale()->GetName());

    // A choice of the user's replaces the name.
    RebuildEngine();
    LoadWith("Global Scale Definition=Gone\r\n");
    Engine().LoadScalaTuneDefinitions();
    EXPECT_TRUE(Engine().IsGlobalScaleMissing());
    // GetScaleIndex counts from 0 and SetGlobalScaleIndex from 1, so one is added between them.
    Engine().SetGlobalScaleIndex(Engine().GetScaleIndex("Just") + 1);
    EXPECT_FALSE(Engine().IsGlobalScaleMissing());
    ASSERT_TRUE(Engine().SaveConfig());
    EXPECT_NE(std::string::npos,
              testsupport::ReadTextFile(UserConfigPath()).find("\r\nGlobal Scale Definition=Just\r\n"));
}

TEST_F(ScalaTest, MissingScalesFolderIsReportedAndLeavesAnEmptyList) {
    LoadWith("Global Scale Definition=Just\r\n");
    Engine().LoadScalaTuneDefinitions();
    EXPECT_EQ(0, Engine().GetNumberOfScales());
    EXPECT_EQ("Mirovel iOS", CUIHelpers::GetLastMessageTitle());
    EXPECT_EQ("Tarvex could not find scale definitions folder :\n" + m_resources + "/Scales",
              CUIHelpers::GetLastMessageText());
    // An empty list is never indexed; the configured name is kept and saved.
    EXPECT_EQ(nullptr, Engine().GetGlobalScale());
    // The index is 0 even for an empty list, so GetScale has to check its range and return null.
    EXPECT_EQ(0, Engine().GetScaleIndex("Chromatic"));
    EXPECT_EQ(nullptr, Engine().GetScale(Engine().GetScaleIndex("Chromatic")));
    ASSERT_TRUE(Engine().SaveConfig());
    EXPECT_NE(std::string::npos,
              testsupport::ReadTextFile(UserConfigPath()).find("\r\nGlobal Scale Definition=Just\r\n"));
}

TEST_F(ScalaTest, InstalledResourcesShipTheChromaticScale) {
    platform::SetResourceBundleFolder("");  // the build's resources folder
    // The paths are read again after the switch to the other folder and before anything is loaded
    // from it.
    CMidiSynthEngine::ReadPathsFromFile();
    Engine().LoadSettings();
    Engine().LoadScalaTuneDefinitions();
    ASSERT_GE(Engine().GetNumberOfScales(), 1);
    CScalaTuneDefinition* chromatic = Engine().GetGlobalScale();
    ASSERT_NE(nullptr, chromatic);
    EXPECT_STREQ("Chromatic", chromatic->GetName());
    // The shipped scale must leave equal temperament unchanged on every key under keyboard mapping
    // 1.
    for (int key = 0; key < 128; ++key) EXPECT_EQ(key * 128, chromatic->GetTuneTable(1)[key]);
}

TEST_F(ScalaTest, ImportCopiesBelowTheScalesFolderAndLoadsNewScales) {
    testsupport::WriteTextFile(m_resources + "/Scales/Chromatic.scl", kEqualTemperedCents);
    Engine().LoadSettings();
    Engine().LoadScalaTuneDefinitions();
    ASSERT_EQ(1, Engine().GetNumberOfScales());

    std::string source = m_root.File("drop");
    testsupport::WriteTextFile(source + "/Set/Mapped.kbm", "3\n0\n127\n60\n69\n440.0\n12\n0\n4\n7\n");
    testsupport::WriteTextFile(source + "/Set/Mapped.scl", kEqualTemperedCents);
    testsupport::WriteTextFile(source + "/Chromatic.scl", kMajor);
    std::string scales = Path(eSettingAppGroupFolder) + "/Scales";

    // 99 is no index this list can give, so the checks show that the import wrote a value.
    int first = 99;
    std::vector<std::string> files = {source + "/Chromatic.scl", source + "/Set/Mapped.kbm",
                                      source + "/Set/Mapped.scl"};
    // Each file keeps its path relative to the source folder, so Set/Mapped.scl lands in the Set
    // folder below the scales folder and gets the category User\\Set.
    EXPECT_TRUE(Engine().ImportScales(files, source.c_str(), scales.c_str(), first));
    // The already listed "Chromatic" counts as imported first.
    EXPECT_EQ(0, first);
    // Only Mapped is new. The imported Chromatic has the name of a listed scale and so adds no
    // second entry.
    ASSERT_EQ(2, Engine().GetNumberOfScales());
    CScalaTuneDefinition* mapped = Engine().GetScale(1);
    EXPECT_STREQ("Mapped", mapped->GetName());
    EXPECT_STREQ("User\\Set", mapped->GetCategory());
    EXPECT_TRUE(mapped->HasKeyboardMapping());
    EXPECT_TRUE(CFileHelpers::FileExists((scales + "/Set/Mapped.scl").c_str()));
    EXPECT_TRUE(CFileHelpers::FileExists((scales + "/Set/Mapped.kbm").c_str()));

    first = 99;
    // Importing a listed scale again gives its place in the list and adds nothing.
    EXPECT_TRUE(Engine().ImportScales({source + "/Set/Mapped.scl"}, source.c_str(), scales.c_str(), first));
    EXPECT_EQ(1, first);
    EXPECT_EQ(2, Engine().GetNumberOfScales());

    // A file the engine cannot load is copied, not listed, and told with its reason.
    testsupport::WriteTextFile(source + "/Empty.scl", "! nothing but a comment\n");
    std::vector<SRefusedScale> refused;
    first = 99;
    // The return value is true because the copy worked. That no scale came of it shows in first,
    // which is -1, and in the refused list.
    EXPECT_TRUE(Engine().ImportScales({source + "/Empty.scl"}, source.c_str(), scales.c_str(), first, &refused));
    EXPECT_EQ(-1, first);
    EXPECT_EQ(2, Engine().GetNumberOfScales());
    ASSERT_EQ(1u, refused.size());
    // The path given is that of the copy in the scales folder, not the source file.
    EXPECT_EQ(scales + "/Empty.scl", refused[0].path);
    EXPECT_EQ(eScalaLoadNoDegrees, refused[0].reason);
    EXPECT_EQ("This scale file was not loaded:\nEmpty.scl: it gives no count of degrees above 0.\n",
              CMidiSynthEngine::DescribeRefusedScales(refused));

    first = 99;
    // With no files nothing is copied: the result is false and first is set to -1.
    EXPECT_FALSE(Engine().ImportScales({}, source.c_str(), scales.c_str(), first));
    EXPECT_EQ(-1, first);
}

TEST_F(ScalaTest, ImportNeverWritesOutsideTheScalesFolder) {
    Engine().LoadSettings();
    std::string source = m_root.File("drop");
    testsupport::WriteTextFile(source + "/Other.scl", kMajor);
    testsupport::WriteTextFile(m_root.File("outside/Escape.scl"), kMajor);
    std::string scales = Path(eSettingAppGroupFolder) + "/Scales";
    int first = -5;
    // The path begins with the source folder, but the rest of it climbs out again. Joined to the
    // scales folder as it stands, it would end in a folder next to it.
    std::vector<std::string> files = {source + "/../outside/Escape.scl"};
    EXPECT_TRUE(Engine().ImportScales(files, source.c_str(), scales.c_str(), first));
    // The file is placed by its name alone, directly in the scales folder.
    EXPECT_TRUE(CFileHelpers::FileExists((scales + "/Escape.scl").c_str()));
    EXPECT_FALSE(CFileHelpers::FileExists((Path(eSettingAppGroupFolder) + "/outside/Escape.scl").c_str()));
    // No scales were loaded before the import, so the new one is the first in the list.
    EXPECT_EQ(0, first);
}

TEST(ScalaDefinition, ConstructorKeepsCountAndNamesInBounds) {
    // Index 0 is the root and the last used entry is the period, so an array for 128 degrees has
    // 129 places.
    float cents[129] = {0.0f, 1200.0f};
    CScalaTuneDefinition scale(std::string(100, 'n').c_str(), "User", std::string(200, 'd').c_str(), 0, cents, 60,
                               nullptr, 0);
    // Longer texts are cut to 63 and 127 characters.
    EXPECT_EQ(63u, std::string(scale.GetName()).size());
    EXPECT_EQ(127u, std::string(scale.GetDescription()).size());
    // A count of 0 is raised to 1, which makes cents[1] the only degree and also the period.
    EXPECT_EQ(1, scale.GetNumberOfDegrees());
    scale.LoadScale();
    // The same as 60 * 128 + 1536: with one degree per period, the key above the root is an octave
    // higher.
    EXPECT_EQ(61 * 128 + 1536 - 128, scale.GetDirectTable()[61]);
}

TEST(ScalaDefinition, SortScaleSteps) {
    // Includes a negative value and a pair of equal ones; both 300s must remain, which puts the
    // second at index 3.
    float steps[] = {700.0f, 0.0f, 300.0f, -50.0f, 300.0f};
    CScalaTuneDefinition::SortScaleSteps(steps, 5);
    EXPECT_FLOAT_EQ(-50.0f, steps[0]);
    EXPECT_FLOAT_EQ(0.0f, steps[1]);
    EXPECT_FLOAT_EQ(300.0f, steps[3]);
    EXPECT_FLOAT_EQ(700.0f, steps[4]);
    // A count of 0 must return without touching the array.
    CScalaTuneDefinition::SortScaleSteps(steps, 0);
}

}  // namespace
