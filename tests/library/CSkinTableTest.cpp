// The skin table's reader: rows by device and list, and the tables it refuses.
#include <gtest/gtest.h>

#include <string>

#include "library/CSkinTable.h"
#include "support/TestSupport.h"

namespace {

// Feeds small text tables to CSkinTable::Load and checks the rows it keeps or the error it gives.
// A good table is read back through GetRows and through GetList, which picks the rows of one
// device and list. A bad one must fail as a whole, with an error that names the file and the line,
// and leave no rows behind. The refusal cases run through SkinTableRefusalTest, which shares this
// fixture's numbered files.
class SkinTableTest : public ::testing::Test {
protected:
    std::string Write(const std::string& contents) { return m_files.Write(contents); }
    testsupport::NumberedFiles m_files{"SkinTable", ".txt"};
};

TEST_F(SkinTableTest, RowsGoToTheirDeviceAndListInTheTablesOrder) {
    CSkinTable table;
    std::string error;
    ASSERT_TRUE(table.Load(Write("# comment\n\niPad Blue B1 1024 335\n  iPhone Default P1 667 202\n"
                                 "iPad Blue B2 1024 670\niPad Metallic M1 900 300\n"),
                           error))
        << error;
    // Six lines give four rows: the comment and the blank line are skipped.
    ASSERT_EQ(table.GetRows().size(), 4u);
    // The two Blue rows are not neighbours in the file, since the iPhone row stands between them,
    // yet they come back together and in file order.
    const std::vector<SSkinEntry> blue = table.GetList("iPad", "Blue");
    ASSERT_EQ(blue.size(), 2u);
    EXPECT_EQ(blue[0].name, "B1");
    EXPECT_EQ(blue[1].name, "B2");
    EXPECT_EQ(blue[1].width, 1024);
    EXPECT_EQ(blue[1].height, 670);
    // Sorting holds within a list: the Metallic list may start below the Blue one.
    EXPECT_EQ(table.GetList("iPad", "Metallic").size(), 1u);
    // The row was indented by two spaces, which do not become part of the device's name.
    EXPECT_EQ(table.GetList("iPhone", "Default")[0].name, "P1");
    EXPECT_TRUE(table.GetList("iPhone", "Blue").empty());
}

struct BadTable {
    const char* contents;
    const char* complaint;
};

class SkinTableRefusalTest : public SkinTableTest, public ::testing::WithParamInterface<BadTable> {};

TEST_P(SkinTableRefusalTest, NamesTheLineAndLeavesTheTableEmpty) {
    CSkinTable table;
    std::string error;
    // A good table goes in first, so that the empty rows at the end show that the refused load
    // dropped them.
    ASSERT_TRUE(table.Load(Write("iPad Blue Kept 1024 335\n"), error));
    const std::string path = Write(GetParam().contents);
    EXPECT_FALSE(table.Load(path, error));
    EXPECT_NE(error.find(path + ":2: "), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().complaint), std::string::npos) << error;
    EXPECT_TRUE(table.GetRows().empty());
}

// The numbers must be whole and within a range that leaves out 0, negative values and 99999. A
// name may be listed once in the whole table, even across devices. Rows of a list rise by width,
// then by height: 1000 x 900 after 1024 x 335 is refused for its width, 1024 x 335 after 1024 x
// 670 for its height. The last name has 66 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinTableRefusalTest,
    ::testing::Values(BadTable{"iPad Blue A 1024 335\niPad Blue B 1024\n", "five fields"},
                      BadTable{"iPad Blue A 1024 335\niPad Blue B 1024 335 9\n", "five fields"},
                      BadTable{"iPad Blue A 1024 335\niPad Blue B 10x4 335\n", "whole points"},
                      BadTable{"iPad Blue A 1024 335\niPad Blue B 1024 0\n", "whole points"},
                      BadTable{"iPad Blue A 1024 335\niPad Blue B -1024 335\n", "whole points"},
                      BadTable{"iPad Blue A 1024 335\niPad Blue B 99999 335\n", "whole points"},
                      BadTable{"iPad Blue A 1024 335\niPhone Default A 667 202\n", "listed twice"},
                      BadTable{"iPad Blue A 1024 335\niPad Blue B 1000 900\n", "not sorted"},
                      BadTable{"iPad Blue A 1024 670\niPad Blue B 1024 335\n", "not sorted"},
                      BadTable{"iPad Blue A 1024 335\niPad Blue "
                               "AVeryLongSkinNameThatGoesOnAndOnBeyondWhatTheSkinDefinitionsHoldXX 1 1\n",
                               "longer than"}));

TEST_F(SkinTableTest, AMissingFileIsAFailure) {
    CSkinTable table;
    std::string error;
    EXPECT_FALSE(table.Load(m_files.Folder().File("none.txt"), error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

}  // namespace
