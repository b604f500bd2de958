// The MIDI banks: their file written and read back, assignments, moves and deletes, program changes during edits.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "PresetLibraryFixture.h"
#include "foundation/CFileHelpers.h"
#include "support/TestSupport.h"

using presetlibrary::PresetLibraryTest;
using presetlibrary::SPresetTexts;

namespace {

// Tests the table of MIDI banks, numbered 0 to 127, that a preset manager edits in memory and
// keeps in an XML file. SetUp writes three preset files and one bank file and loads them, so that
// the tests start with records to assign. They then edit the table or read a hand-written file,
// and compare its programs with the library's records. Where a round trip matters, the order is
// SaveMidiBanks, NewManager, LoadPresets, after which Manager() stands for the new manager and
// records are looked up afresh. The last test adds a thread that reads during the edits.
class MidiBanksTest : public PresetLibraryTest {
protected:
    // The files have to exist before LoadPresets, because the scan is what turns them into the
    // records that Find returns.
    void SetUp() override {
        PresetLibraryTest::SetUp();
        SPresetTexts bass;
        bass.categories = "Bass\\Sub%";
        bass.author = "Ann";
        m_a = WritePreset("Banks/Alpha.tvpr", bass);
        m_b = WritePreset("Banks/Beta.tvpr");
        m_c = WritePreset("Banks/Gamma.tvpr");
        // A preset that lives inside a bank file has no file of its own, so it tests the other
        // form of path that an assignment can hold.
        WriteBank("Factory.tvpb", Bank("Factory", {"In Bank"}));
        NewManager().LoadPresets();
    }
    // With null filters nothing is left out: the three preset files and the preset in the bank
    // come back. "In Bank" sorts after Alpha, Beta and Gamma, which is why a test below can expect
    // the bank preset in the last place.
    std::vector<PresetMetadata> All() {
        std::vector<PresetMetadata> list;
        Manager().GetPresets(list, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ePresetDateFilterNone, true);
        return list;
    }
    // Full paths as WritePreset returned them, for lookups by path and for writing the banks file
    // by hand.
    std::string m_a, m_b, m_c;
};

}  // namespace

TEST_F(MidiBanksTest, DroppingAPresetOntoAnEmptyBankCreatesIt) {
    CPresetManager& manager = Manager();
    EXPECT_FALSE(manager.HasMIDIBanksWithPrograms());
    manager.SetProgramInMidiBank(10, 5, Find("Beta"));
    EXPECT_STREQ(manager.GetMidiBankName(10), "New Bank");
    // A bank created this way has all 128 programs at once, and the count includes the empty ones.
    // Only program 5 holds a preset here.
    EXPECT_EQ(manager.GetNumberOfProgramsInMidiBank(10), 128);
    EXPECT_EQ(manager.GetProgramInMidiBank(10, 5), Find("Beta"));
    // Null has three causes in these lines: program 4 is an empty place in the bank, program 128
    // lies past its end, and bank 11 does not exist.
    EXPECT_EQ(manager.GetProgramInMidiBank(10, 4), nullptr);
    EXPECT_EQ(manager.GetProgramInMidiBank(10, 128), nullptr);
    EXPECT_EQ(manager.GetProgramInMidiBank(11, 0), nullptr);
    EXPECT_TRUE(manager.HasMIDIBanksWithPrograms());
    EXPECT_TRUE(manager.GetMidiBanksChanged());
    SPresetMetadata copy{};
    // This overload fills the caller's own record and tells by its result whether there was a
    // preset, so an empty program gives false instead of a null pointer.
    EXPECT_TRUE(manager.GetProgramInMidiBank(10, 5, &copy));
    EXPECT_STREQ(copy.m_szName, "Beta");
    EXPECT_FALSE(manager.GetProgramInMidiBank(10, 4, &copy));
    // Numbers outside the table change nothing and find nothing.
    for (int bank : {-1, 128, 1000}) {
        manager.SetProgramInMidiBank(bank, 0, Find("Beta"));
        EXPECT_EQ(manager.GetNumberOfProgramsInMidiBank(bank), 0);
        EXPECT_EQ(manager.GetMidiBankName(bank), nullptr);
        EXPECT_EQ(manager.GetProgramInMidiBank(bank, 0), nullptr);
    }
    // Bank 10 exists, so here it is the program number alone that is out of range.
    manager.SetProgramInMidiBank(10, -1, Find("Beta"));
    EXPECT_EQ(manager.GetNumberOfProgramsInMidiBank(10), 128);
}

TEST_F(MidiBanksTest, TheFileAsWrittenAndReadBack) {
    CPresetManager& manager = Manager();
    // The filter texts only name the bank and do not narrow the list: "Bass%" is passed along with
    // every preset, and all of them are expected in the file below. The percent sign that ends a
    // value is dropped from the name.
    ASSERT_TRUE(manager.AssignPresetsToMidiBank(All(), "Bass%", "(All)%", "(All)%", "(All)%", "(All)%", 3));
    manager.SaveMidiBanks();
    EXPECT_FALSE(manager.GetMidiBanksChanged());

    const std::string text = testsupport::ReadTextFile(CPresetManager::GetMidiBanksPath());
    // Searching backwards from position 0 can match only at the very start, so this also checks
    // that no XML declaration stands before the root element.
    EXPECT_EQ(text.rfind("<TarvexMidiBanks>", 0), 0u);
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(text.c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* bank = document.RootElement()->FirstChildElement();
    ASSERT_NE(bank, nullptr);
    EXPECT_STREQ(bank->Name(), "MidiBank");
    // The order of the attributes is part of the expected format, so the first one is checked by
    // its position and not only looked up by name.
    EXPECT_STREQ(bank->FirstAttribute()->Name(), "bankName");
    EXPECT_STREQ(bank->Attribute("bankName"), "Bass");
    EXPECT_STREQ(bank->Attribute("bankNumber"), "3");
    std::vector<std::string> paths;
    int index = 0;
    for (auto* p = bank->FirstChildElement("MidiProgram"); p; p = p->NextSiblingElement(), ++index) {
        EXPECT_STREQ(p->FirstAttribute()->Name(), "index");
        // The index runs from 0 without gaps, in the order of the list that was assigned. The
        // comparison is with a std::string, so it compares text and not pointers.
        EXPECT_EQ(p->Attribute("index"), std::to_string(index));
        paths.push_back(p->Attribute("filePath"));
    }
    const std::vector<PresetMetadata> all = All();
    ASSERT_EQ(paths.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(paths[i], all[i].path());

    // There is no call to LoadMidiBanks here: LoadPresets reads the banks file as well, once there
    // are records to match the paths with.
    NewManager().LoadPresets();
    EXPECT_STREQ(Manager().GetMidiBankName(3), "Bass");
    ASSERT_EQ(Manager().GetNumberOfProgramsInMidiBank(3), static_cast<int>(all.size()));
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_STREQ(Manager().GetProgramInMidiBank(3, static_cast<int>(i))->m_szPath, all[i].path().c_str());
    EXPECT_NE(Manager().GetProgramInMidiBank(3, static_cast<int>(all.size()) - 1)->m_szBankFile[0], '\0')
        << "the bank preset is assigned by its name and bank";
}

TEST_F(MidiBanksTest, ReadingTakesProgramsInFileOrderAndKeepsBanksInTheTable) {
    // No file is written at this path. Only its file name agrees with Banks/Beta.tvpr, which is
    // how the program is matched.
    const std::string moved = m_root.File("Moved/Beta.tvpr");
    const std::string lost = m_root.File("Gone/Lost.tvpr");
    // The index attributes 5, 2, 9 and 1 are out of order on purpose: the programs must land at 0,
    // 1, 2 and 3, as they stand in the file. The other banks cover a number that is not numeric,
    // which reads as 0, a missing name, and numbers outside 0 to 127, whose banks are dropped.
    testsupport::WriteTextFile(CPresetManager::GetMidiBanksPath(),
                               "<TarvexMidiBanks>"
                               "<MidiBank bankName=\"First\" bankNumber=\"7\">"
                               "<MidiProgram index=\"5\" filePath=\"" +
                                   m_a +
                                   "\"/><MidiProgram index=\"2\" filePath=\"\"/>"
                                   "<MidiProgram index=\"9\" filePath=\"" +
                                   moved + "\"/><MidiProgram index=\"1\" filePath=\"" + lost +
                                   "\"/>"
                                   "</MidiBank>"
                                   "<MidiBank bankNumber=\"x\"><MidiProgram filePath=\"" +
                                   m_c +
                                   "\"/></MidiBank>"
                                   "<MidiBank bankName=\"Too High\" bankNumber=\"200\"><MidiProgram filePath=\"" +
                                   m_c +
                                   "\"/></MidiBank>"
                                   "<MidiBank bankName=\"Negative\" bankNumber=\"-1\"><MidiProgram filePath=\"" +
                                   m_c +
                                   "\"/></MidiBank>"
                                   "<MidiBank bankName=\"Huge\" bankNumber=\"99999999999999999999\"/>"
                                   "</TarvexMidiBanks>");
    CPresetManager& manager = Manager();
    manager.LoadMidiBanks();
    // Reading the file does not count as an edit, so there is nothing to save yet.
    EXPECT_FALSE(manager.GetMidiBanksChanged());
    ASSERT_EQ(manager.GetNumberOfProgramsInMidiBank(7), 4);
    EXPECT_EQ(manager.GetProgramInMidiBank(7, 0), Find("Alpha"));
    // An empty path still takes up a place. If it were skipped, Beta would move from program 2 to
    // program 1 and answer to the wrong program change.
    EXPECT_EQ(manager.GetProgramInMidiBank(7, 1), nullptr);
    EXPECT_EQ(manager.GetProgramInMidiBank(7, 2), Find("Beta")) << "found by its file name in another folder";
    EXPECT_EQ(manager.GetProgramInMidiBank(7, 3), nullptr);
    EXPECT_STREQ(manager.GetMidiBankName(0), "");
    EXPECT_EQ(manager.GetProgramInMidiBank(0, 0), Find("Gamma"));
    // Numbers that are too high are dropped and not clamped, otherwise bank 200 would turn up as
    // the last one.
    EXPECT_EQ(manager.GetMidiBankName(127), nullptr);
    for (int bank = 1; bank < 128; ++bank) EXPECT_EQ(manager.GetMidiBankName(bank) != nullptr, bank == 7) << bank;

    // Written back after an edit elsewhere: the missing preset keeps its path.
    manager.SetProgramInMidiBank(20, 0, Find("Gamma"));
    manager.SaveMidiBanks();
    const std::string text = testsupport::ReadTextFile(CPresetManager::GetMidiBanksPath());
    EXPECT_NE(text.find("filePath=\"" + lost + "\""), std::string::npos);
    // Once the preset is back, the assignment plays it again.
    WritePreset(lost);
    CPresetManager& next = NewManager();
    // The folder has to be among the search paths before LoadPresets, since the saved path is
    // resolved against what the scan found.
    next.AddPresetSearchPath(m_root.File("Gone").c_str(), true);
    next.LoadPresets();
    EXPECT_EQ(next.GetProgramInMidiBank(7, 3), Find("Lost"));
}

TEST_F(MidiBanksTest, SamePresetNameInTwoFoldersPlaysTheAssignedOne) {
    const std::string other = WritePreset("Other/Alpha.tvpr");
    NewManager().LoadPresets();
    // Both records are named Alpha, so a lookup by name could not tell them apart and the path is
    // used instead. After the reload the full path has to decide, ahead of the match by file name
    // that serves moved files.
    Manager().SetProgramInMidiBank(0, 0, Manager().FindLocalPresetByPath(m_a.c_str()));
    Manager().SetProgramInMidiBank(0, 1, Manager().FindLocalPresetByPath(other.c_str()));
    Manager().SaveMidiBanks();
    NewManager().LoadPresets();
    EXPECT_EQ(std::string(Manager().GetProgramInMidiBank(0, 0)->m_szPath), m_a);
    EXPECT_EQ(std::string(Manager().GetProgramInMidiBank(0, 1)->m_szPath), other);
}

TEST_F(MidiBanksTest, AssigningNamesTheBankFromTheFirstFilter) {
    // The bank filter wins over category and author in the third case, and the author wins over
    // the attributes in the fourth. "(All)" counts as no filter, and the "Style%" passed each time
    // never gives the name. The last case is cut to 63 characters, which end exactly after
    // "Characters".
    struct SCase {
        const char *category, *attributes, *author, *bank, *name;
    } cases[] = {
        {"Bass%", nullptr, nullptr, nullptr, "Bass"},
        {"(All)%", "(All)", "(All)%", "", ""},
        {"Bass%Lead%", nullptr, "Ann%", "My Bank%", "My Bank"},
        {nullptr, "Warm%", "Ann%", nullptr, "Ann"},
        {nullptr, "Warm%", nullptr, nullptr, "Warm"},
        {"A Category Name That Is Much Longer Than Sixty Three Characters In Total%", nullptr, nullptr, nullptr,
         "A Category Name That Is Much Longer Than Sixty Three Characters"},
    };
    // Each case gets a bank of its own, 0 to 5, because a bank that already holds programs is
    // refused.
    int number = 0;
    for (const SCase& c : cases) {
        ASSERT_TRUE(
            Manager().AssignPresetsToMidiBank(All(), c.category, "Style%", c.attributes, c.author, c.bank, number));
        EXPECT_STREQ(Manager().GetMidiBankName(number), c.name);
        ++number;
    }
    // A bank that already holds programs is left as it was.
    EXPECT_FALSE(Manager().AssignPresetsToMidiBank({}, "Lead%", nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_STREQ(Manager().GetMidiBankName(0), "Bass");
    EXPECT_FALSE(Manager().AssignPresetsToMidiBank(All(), "Lead%", nullptr, nullptr, nullptr, nullptr, 128));
    // An empty bank is replaced.
    ASSERT_TRUE(Manager().AssignPresetsToMidiBank({}, "Lead%", nullptr, nullptr, nullptr, nullptr, 50));
    // The assignment of an empty list just above left bank 50 named "Lead" but without programs.
    // Such a bank does not block a new assignment, and its name is replaced too.
    ASSERT_TRUE(Manager().AssignPresetsToMidiBank(All(), "Pad%", nullptr, nullptr, nullptr, nullptr, 50));
    EXPECT_STREQ(Manager().GetMidiBankName(50), "Pad");
}

TEST_F(MidiBanksTest, MovingAndDeletingBanksAndPrograms) {
    CPresetManager& manager = Manager();
    manager.SetProgramInMidiBank(0, 0, Find("Alpha"));
    manager.SetProgramInMidiBank(0, 1, Find("Beta"));
    manager.SetProgramInMidiBank(127, 0, Find("Gamma"));
    // Saving clears the changed flag, so that the check after the two moves shows whether they
    // alone set it.
    manager.SaveMidiBanks();
    manager.MoveMidiBankUp(0);
    manager.MoveMidiBankDown(127);
    EXPECT_FALSE(manager.GetMidiBanksChanged()) << "nothing moves at the ends";
    EXPECT_EQ(manager.GetProgramInMidiBank(0, 0), Find("Alpha"));

    // Down means towards the higher number. Bank 0 changes places with the empty bank 1, so number
    // 0 has no bank until the move back.
    manager.MoveMidiBankDown(0);
    EXPECT_EQ(manager.GetMidiBankName(0), nullptr);
    EXPECT_EQ(manager.GetProgramInMidiBank(1, 1), Find("Beta"));
    manager.MoveMidiBankUp(1);
    manager.MoveMidiProgramDown(0, 0);
    EXPECT_EQ(manager.GetProgramInMidiBank(0, 0), Find("Beta"));
    manager.MoveMidiProgramUp(0, 1);
    EXPECT_EQ(manager.GetProgramInMidiBank(0, 0), Find("Alpha"));
    // Program 0 cannot go up, 127 is the last of the 128 and cannot go down, and 500 does not
    // exist. All three calls leave the order alone.
    manager.MoveMidiProgramUp(0, 0);
    manager.MoveMidiProgramDown(0, 127);
    manager.MoveMidiProgramDown(0, 500);
    EXPECT_EQ(manager.GetProgramInMidiBank(0, 1), Find("Beta"));
    // Deleting closes the gap instead of leaving an empty program: Beta moves from 1 to 0 and the
    // bank shrinks from 128 to 127.
    manager.DeleteMidiProgram(0, 0);
    EXPECT_EQ(manager.GetNumberOfProgramsInMidiBank(0), 127);
    EXPECT_EQ(manager.GetProgramInMidiBank(0, 0), Find("Beta"));
    manager.DeleteMidiProgram(0, 300);
    EXPECT_EQ(manager.GetNumberOfProgramsInMidiBank(0), 127);
    manager.SaveMidiBanks();
    NewManager().LoadPresets();
    EXPECT_EQ(Manager().GetProgramInMidiBank(0, 0), Find("Beta"));
    // The count survives the file although only one program is assigned, so the empty programs
    // have to be written and read as well.
    EXPECT_EQ(Manager().GetNumberOfProgramsInMidiBank(0), 127);

    Manager().DeleteMidiBank(0);
    Manager().DeleteMidiBank(127);
    Manager().SaveMidiBanks();
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile(CPresetManager::GetMidiBanksPath().c_str()), tinyxml2::XML_SUCCESS);
    EXPECT_STREQ(document.RootElement()->Name(), "TarvexMidiBanks");
    // With no banks left the file is still written, as a root element without children, so that
    // the deleted banks do not come back at the next load.
    EXPECT_EQ(document.RootElement()->FirstChildElement(), nullptr);
    NewManager().LoadPresets();
    EXPECT_FALSE(Manager().HasMIDIBanksWithPrograms());
}

// What the render thread reads without the lock follows every change of the banks: a program
// change loads something only where a preset is assigned (a bank of 128 takes the program modulo
// 128).
TEST_F(MidiBanksTest, WhetherAProgramChangeLoadsIsReadWithoutTheLockAsTheBanksStand) {
    CPresetManager& manager = Manager();
    EXPECT_FALSE(manager.MayLoadProgramChange(0, 1));
    manager.SetProgramInMidiBank(0, 1, Find("Alpha"));
    manager.SetProgramInMidiBank(0, 127, Find("Beta"));
    EXPECT_TRUE(manager.MayLoadProgramChange(0, 1));
    // 129 modulo 128 is 1, the program that holds Alpha.
    EXPECT_TRUE(manager.MayLoadProgramChange(0, 129));
    EXPECT_TRUE(manager.MayLoadProgramChange(0, 127));
    EXPECT_FALSE(manager.MayLoadProgramChange(0, 0)) << "an empty program of the bank";
    EXPECT_FALSE(manager.MayLoadProgramChange(1, 1)) << "no such bank";
    manager.MoveMidiBankDown(0);
    EXPECT_FALSE(manager.MayLoadProgramChange(0, 1));
    EXPECT_TRUE(manager.MayLoadProgramChange(1, 1));
    // The bank shrinks by one: program 1 takes over the empty program 2, and Beta moves from 127
    // to 126.
    manager.DeleteMidiProgram(1, 1);
    EXPECT_FALSE(manager.MayLoadProgramChange(1, 1));
    EXPECT_TRUE(manager.MayLoadProgramChange(1, 126)) << "the later programs moved up";
    manager.DeleteMidiBank(1);
    EXPECT_FALSE(manager.MayLoadProgramChange(1, 126));
}

TEST_F(MidiBanksTest, ProgramChangesReadTheTableWhileTheEditorChangesTheLibrary) {
    CPresetManager& manager = Manager();
    manager.SetProgramInMidiBank(0, 0, Find("Alpha"));
    manager.SaveMidiBanks();
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    // The worker reads in both ways: the copying call without taking the lock itself, and the
    // pointer only between Lock and Unlock, because the record belongs to the manager that the
    // other thread is changing.
    std::thread worker([&] {
        SPresetMetadata copy;
        while (!stop.load()) {
            if (manager.GetProgramInMidiBank(0, 0, &copy) && copy.m_szName[0] != '\0') ++found;
            manager.Lock();
            if (const SPresetMetadata* record = manager.GetProgramInMidiBank(0, 0))
                if (strlen(record->m_szPath) == 0) ++found;
            manager.Unlock();
        }
    });
    std::vector<PresetMetadata> list;
    // Each round moves bank 1 to 2 and back, so the next round finds it at 1 again. Bank 0, which
    // the worker reads, is never edited directly.
    for (int i = 0; i < 20; ++i) {
        manager.RebuildPresetMetadata();
        manager.SetProgramInMidiBank(1, i % 128, Find("Beta"));
        manager.MoveMidiBankDown(1);
        manager.MoveMidiBankUp(2);
        manager.GetPresets(list, "Bass%", nullptr, nullptr, nullptr, nullptr, nullptr, ePresetDateFilterNone, true);
    }
    // The edits may be over before the worker has run at all, so it gets up to 2000 waits of a
    // millisecond to find the preset once.
    for (int k = 0; k < 2000 && found.load() == 0; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    worker.join();
    EXPECT_GT(found.load(), 0);
    // The rebuilds must leave the assignment pointing at the record that the library lists now,
    // not at one from before.
    EXPECT_EQ(manager.GetProgramInMidiBank(0, 0), Find("Alpha"));
}
