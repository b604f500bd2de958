// Snapshots of the device's files and of the bucket: their files, the comparison, and the keys a listing may bring.
#include <tinyxml2.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/CFileHelpers.h"
#include "foundation/CStringHelpers.h"
#include "library/CCloudKey.h"
#include "library/CListBucketResult.h"
#include "library/CLocalFileList.h"
#include "support/TestSupport.h"

using testsupport::ReadTextFile;
using testsupport::TempFolder;
using testsupport::WriteTextFile;

namespace {

// Checks the two state lists of a sync, CLocalFileList for the device's files and
// CListBucketResult for the bucket's: how they are read, joined from pages, compared, saved and
// searched. The XML is made by the helpers here, written to a temporary folder and read back by
// the list under test. A damaged or partial list must fail and stay empty, since the comparison
// takes a record missing from the current list for a deletion. CompareWithPreviousState works on
// both lists: it sets marks and links in each and adds the deleted records to the current one.
const char kPrefix[] = "Users/u/Mirovel";

// Builds one object of a listing. The default digest is wrapped in quotation marks, as buckets
// send an ETag; a test passes its own digest or size where these matter.
std::string Contents(const std::string& key, const std::string& etag = "\"0123456789abcdef0123456789abcdef\"",
                     const std::string& size = "5") {
    return "<Contents><Key>" + key +
           "</Key><MetaGeneration>3</MetaGeneration><LastModified>"
           "2019-05-01T12:34:56.789Z</LastModified><ETag>" +
           etag + "</ETag><Size>" + size + "</Size></Contents>";
}

// Wraps objects in a listing. The extra elements go between the marker and the objects, which is
// where the tests put the flags and marks of a truncated page.
std::string Listing(const std::string& contents, const std::string& prefix = kPrefix, const std::string& extra = "") {
    return "<?xml version=\"1.0\"?><ListBucketResult><Name>my$bucket</Name><Prefix>" + prefix + "</Prefix><Marker/>" +
           extra + contents + "</ListBucketResult>";
}

class CloudFileListsTest : public ::testing::Test {
protected:
    // Writes a file below the test's folder and returns its path. Writing the same name again
    // replaces the file, which the loops over bad lists rely on.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = m_folder.File(name);
        EXPECT_TRUE(WriteTextFile(path, text));
        return path;
    }
    TempFolder m_folder;
};

}  // namespace

// A key is usable if it lies below the prefix and a slash, names something there and is at most
// 1024 bytes long. The prefix with its slash takes 16 bytes, so 1008 more letters reach 1024 and
// still pass, while 1009 make 1025 and fail. Parts that are empty, "." or ".." are refused, as are
// backslashes, line breaks and tabs, because the key is to become a path on the device. A slash at
// the end is allowed, for a folder.
TEST(CloudKeyTest, KeysBecomePathsOnlyBelowThePrefix) {
    struct Case {
        std::string key;
        bool usable;
    } cases[] = {
        {"Users/u/Mirovel/Presets/Bass.tvpr", true},
        {"Users/u/Mirovel/Presets/", true},
        {"Users/u/Mirovel/a b/#1$.scl", true},
        {"Users/u/Mirovel/../Other/x", false},
        {"Users/u/Mirovel/Presets/../../x", false},
        {"Users/u/Mirovel/./x", false},
        {"Users/u/Mirovel//x", false},
        {"Users/u/MirovelX/Presets/x", false},
        {"Users/u/Mirovel", false},
        {"Users/u/Mirovel/", false},
        {"Users/u/Miro", false},
        {"Users/u/Mirovel/" + std::string(1200, 'a'), false},
        {"Users/u/Mirovel/" + std::string(1008, 'a'), true},
        {"Users/u/Mirovel/" + std::string(1009, 'a'), false},
        {"Users/u/Mirovel/Presets\\Bass.tvpr", false},
        {"Users/u/Mirovel/Pre\nsets", false},
        {"Users/u/Mirovel/Pre\tsets", false},
    };
    for (const Case& c : cases) {
        // The trace shows 60 characters at most, as some keys have more than a thousand.
        SCOPED_TRACE(c.key.substr(0, 60));
        EXPECT_EQ(c.usable, CCloudKey::IsUsableKey(kPrefix, c.key.c_str()));
    }
}

TEST_F(CloudFileListsTest, ListingGivesKeysDigestsTimesAndFolders) {
    const std::string path = Write(
        "list.xml",
        Listing(Contents("Users/u/Mirovel/Presets/Bass.tvpr") +
                Contents("Users/u/Mirovel/Presets/", "plain-etag", "0") + Contents("Users/u/Mirovel/../escape.tvpr") +
                Contents("Users/u/MirovelX/sibling.tvpr") + Contents("Users/u/Mirovel/Scales/a.scl", "\"short\"")));
    CListBucketResult listing(path.c_str(), kPrefix);
    ASSERT_TRUE(listing.IsComplete());
    // The listing says "my$bucket": the dollar sign is read as a number sign.
    EXPECT_STREQ(listing.GetName(), "my#bucket");
    EXPECT_STREQ(listing.GetPrefix(), kPrefix);
    EXPECT_STREQ(listing.GetMarker(), "");
    // The unusable keys are left out; the rest is kept.
    ASSERT_EQ(listing.GetNumberOfFiles(), 3);
    const CBucketFile* bass = listing.GetFile(0);
    EXPECT_STREQ(bass->GetRelativePath(), "/Presets/Bass.tvpr");
    EXPECT_FALSE(bass->IsFolder());
    // The quotation marks around the ETag are gone. An ETag without them, as in the next record,
    // is taken as it is.
    EXPECT_STREQ(bass->GetMD5Hash(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(bass->GetSize(), 5);
    EXPECT_EQ(bass->GetMetaGeneration(), 3);
    EXPECT_EQ(bass->GetLastModified(), CStringHelpers::ParseLongTimeString("2019-05-01T12:34:56.789Z"));
    // Without this check, a time that could not be parsed would go unnoticed if both sides of the
    // line above were 0.
    EXPECT_NE(bass->GetLastModified(), 0);
    // The slash at the end of the key is what makes this record a folder.
    EXPECT_TRUE(listing.GetFile(1)->IsFolder());
    EXPECT_STREQ(listing.GetFile(1)->GetMD5Hash(), "plain-etag");
    EXPECT_STREQ(listing.GetFile(2)->GetMD5Hash(), "short");
    // A record is found by its path below the prefix and by its whole key alike. "/Presets" finds
    // nothing, as the folder's key ends in a slash.
    EXPECT_EQ(listing.GetFile("/Presets/Bass.tvpr"), bass);
    EXPECT_EQ(listing.GetFile("Users/u/Mirovel/Presets/Bass.tvpr"), bass);
    EXPECT_EQ(listing.GetFile("/Presets"), nullptr);
}

TEST_F(CloudFileListsTest, KeysBeforeThePrefixAreCheckedAgainstIt) {
    // Objects listed before the prefix element: the prefix holds for them too.
    const std::string path =
        Write("early.xml", "<?xml version=\"1.0\"?><ListBucketResult><Contents><Key>/outside.tvpr</Key></Contents>" +
                               Contents("Users/u/Mirovel/Presets/Bass.tvpr") + "<Prefix>" + kPrefix +
                               "</Prefix></ListBucketResult>");
    // If keys were checked as they are read, the prefix would still be empty at the first object,
    // and "/outside.tvpr" would look like a path right below it.
    CListBucketResult listing(path.c_str(), kPrefix);
    ASSERT_TRUE(listing.IsComplete());
    // The key outside the prefix is dropped, while the usable one, which also stands before the
    // prefix, is kept.
    ASSERT_EQ(listing.GetNumberOfFiles(), 1);
    EXPECT_STREQ(listing.GetFile(0)->GetRelativePath(), "/Presets/Bass.tvpr");
}

// Cases of three kinds: text that is not whole XML, XML that is something other than a listing,
// and listings that contradict themselves or are one page of several. XML names are
// case-sensitive, so a root in small letters is another root. A flag that reads neither true nor
// false fails as well, since the listing might then be partial.
TEST_F(CloudFileListsTest, AListingThatIsNotWholeAndGoodFails) {
    const std::string good = Contents("Users/u/Mirovel/a.tvpr");
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"cut off", Listing(good).substr(0, 120)},
        {"garbled", "<<ListBucketResult>"},
        {"another root", "<?xml version=\"1.0\"?><ListAllMyBuckets>" + good + "</ListAllMyBuckets>"},
        {"root in another case", "<listbucketresult><Prefix>Users/u/Mirovel</Prefix>" + good + "</listbucketresult>"},
        {"error document", "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code></Error>"},
        {"error in capitals", "<ERROR><Code>AccessDenied</Code></ERROR>"},
        {"html page", "<!DOCTYPE html><html><body>Sign in</body></html>"},
        {"no element", "<?xml version=\"1.0\"?>"},
        {"empty file", ""},
        {"another prefix", Listing(good, "Users/v/Mirovel")},
        {"no prefix", "<ListBucketResult>" + good + "</ListBucketResult>"},
        {"two prefixes", Listing("<Prefix>Users/u/Mirove/../l</Prefix>" + good)},
        {"a key listed twice", Listing(good + Contents("Users/u/Mirovel/b.tvpr") + good)},
        {"a second document after it", Listing(good) + "<ListBucketResult><Prefix>x</Prefix></ListBucketResult>"},
        {"first page only", Listing(good, kPrefix, "<IsTruncated>true</IsTruncated><NextMarker>a</NextMarker>")},
        {"truncated flag unreadable", Listing(good, kPrefix, "<IsTruncated>maybe</IsTruncated>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("bad.xml", c.text);
        CListBucketResult listing(path.c_str(), kPrefix);
        EXPECT_FALSE(listing.IsComplete());
        // No record may remain, not even those read before the fault: a caller that compared such
        // a list would find all the other files deleted.
        EXPECT_EQ(listing.GetNumberOfFiles(), 0);
    }
    // For the bucket a missing file is a failure too, whereas CLocalFileList takes one as no list
    // yet.
    CListBucketResult missing(m_folder.File("missing.xml").c_str(), kPrefix);
    EXPECT_FALSE(missing.IsComplete());
    // The flag is read in any case of letters, so "False" counts as a last page.
    const std::string path = Write("good.xml", Listing(good, kPrefix, "<IsTruncated>False</IsTruncated>"));
    EXPECT_TRUE(CListBucketResult(path.c_str(), kPrefix).IsComplete());
}

// CheckListingPage tells whether a page is good, whether more follow and what to ask for next.
// Where a truncated page names no next marker, its last key serves, so objects p/a and p/b give
// "p/b". The page fails if it is truncated and offers nothing to go on from, or if the next mark
// is the one it was itself asked for with, as following it would fetch the same page for ever.
TEST(CloudListingPagesTest, PagesNameTheirNextMarkerAndJoinIntoOneListing) {
    struct Case {
        const char* name;
        std::string extra;
        bool ok;
        bool truncated;
        const char* next;
    } cases[] = {
        {"last page", "<IsTruncated>false</IsTruncated>", true, false, ""},
        {"no flag", "", true, false, ""},
        {"more to come", "<IsTruncated>TRUE</IsTruncated><NextMarker>k9</NextMarker>", true, true, "k9"},
        {"nowhere to go on", "<IsTruncated>true</IsTruncated>", false, true, ""},
        {"after the last key", "<IsTruncated>true</IsTruncated>" + Contents("p/a") + Contents("p/b"), true, true,
         "p/b"},
        {"a continuation token", "<IsTruncated>true</IsTruncated><NextContinuationToken>t2</NextContinuationToken>",
         true, true, "t2"},
        {"a token that asks for itself",
         "<ContinuationToken>t2</ContinuationToken><IsTruncated>true</IsTruncated>"
         "<NextContinuationToken>t2</NextContinuationToken>",
         false, true, "t2"},
        {"asks for itself again", "<Marker>k9</Marker><IsTruncated>true</IsTruncated><NextMarker>k9</NextMarker>",
         false, true, "k9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tinyxml2::XMLDocument page;
        page.Parse(("<ListBucketResult><Prefix>p</Prefix>" + c.extra + "</ListBucketResult>").c_str());
        bool truncated = false;
        std::string next;
        EXPECT_EQ(c.ok, CListBucketResult::CheckListingPage(page, "p", truncated, next));
        // The flag and the mark are filled in even where the page is refused: the page that asks
        // for itself gives false, but still true and "k9".
        EXPECT_EQ(c.truncated, truncated);
        EXPECT_EQ(c.next, next);
    }

    // The first page's marks wherever it holds them, and twice; the later pages' own are not taken.
    tinyxml2::XMLDocument first, second, third;
    // The NextMarker stands both before and after the object, so removing the first one found
    // would not be enough.
    first.Parse(("<ListBucketResult><Prefix>p</Prefix><IsTruncated>true</IsTruncated><NextMarker>p/a</NextMarker>" +
                 Contents("p/a") + "<NextMarker>p/a</NextMarker><NextContinuationToken>t</NextContinuationToken>" +
                 "</ListBucketResult>")
                    .c_str());
    second.Parse(("<ListBucketResult><Prefix>p</Prefix><Marker>p/a</Marker><IsTruncated>true</IsTruncated>" +
                  Contents("p/b") + Contents("p/c") + "<NextMarker>p/c</NextMarker></ListBucketResult>")
                     .c_str());
    third.Parse(
        ("<ListBucketResult><Prefix>p</Prefix><Marker>p/c</Marker>" + Contents("p/d") + "</ListBucketResult>").c_str());
    // Pages are appended in the order they were fetched, and their objects keep that order in the
    // joined listing.
    CListBucketResult::AppendListingPage(first, second);
    CListBucketResult::AppendListingPage(first, third);
    // Starts as true, so that the false expected below has to come from the call.
    bool truncated = true;
    std::string next;
    // The joined document passes the same check as a single last page: its truncated flag and next
    // marks are gone.
    EXPECT_TRUE(CListBucketResult::CheckListingPage(first, "p", truncated, next));
    EXPECT_FALSE(truncated);
    std::vector<std::string> elements;
    // Lists the root's children by name, the objects with their keys. This shows at once that one
    // prefix is left, that no flag or marker came along and that the objects are in order.
    for (auto* e = first.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
        elements.push_back(std::string(e->Name()) + (std::strcmp(e->Name(), "Contents") == 0
                                                         ? " " + std::string(e->FirstChildElement("Key")->GetText())
                                                         : ""));
    EXPECT_EQ(elements,
              (std::vector<std::string>{"Prefix", "Contents p/a", "Contents p/b", "Contents p/c", "Contents p/d"}));
}

TEST_F(CloudFileListsTest, ComparisonMarksUnchangedChangedNewAndDeleted) {
    // Bucket records: the digest alone decides, whatever the sizes.
    CListBucketResult previous, current;
    previous.AddFile("p/same", 5, 10, "aaaa");
    previous.AddFile("p/changed", 5, 10, "bbbb");
    previous.AddFile("p/gone", 7, 11, "cccc");
    // Size and time differ from the previous record here, but the digest is the same, so the
    // record stays unchanged.
    current.AddFile("p/same", 9, 20, "aaaa");
    current.AddFile("p/changed", 5, 20, "dddd");
    current.AddFile("p/new", 1, 20, "eeee");
    current.CompareWithPreviousState(previous);
    // Three records were added and the fourth comes from the comparison: p/gone is put at the end,
    // after the current list's own records.
    ASSERT_EQ(current.GetNumberOfFiles(), 4);
    const struct {
        const char* key;
        eFileStatus status;
    } expected[] = {{"p/same", eFileStatusUnchanged},
                    {"p/changed", eFileStatusChanged},
                    {"p/new", eFileStatusNew},
                    {"p/gone", eFileStatusDeleted}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_STREQ(current.GetFile(i)->GetPath(), expected[i].key);
        EXPECT_EQ(current.GetFile(i)->GetFileStatus(), expected[i].status);
    }
    const CBucketFile* gone = current.GetFile(3);
    // The deleted record takes size, time and digest from the previous one and links to it, so
    // what was there can still be told.
    EXPECT_EQ(gone->GetPreviousState(), previous.GetFile(2));
    EXPECT_EQ(gone->GetSize(), 7);
    EXPECT_EQ(gone->GetLastModified(), 11);
    EXPECT_STREQ(gone->GetMD5Hash(), "cccc");
    // The link goes both ways, and the marks for changed and unchanged are set on the previous
    // records too, although that list is passed as const. Its number of records stays the same.
    EXPECT_EQ(previous.GetFile(0)->GetNextState(), current.GetFile(0));
    EXPECT_EQ(previous.GetFile(1)->GetFileStatus(), eFileStatusChanged);
    EXPECT_EQ(previous.GetFile(0)->GetFileStatus(), eFileStatusUnchanged);
    EXPECT_EQ(previous.GetNumberOfFiles(), 3);

    // Local records: an empty previous list makes everything new, an empty current list
    // brings every previous record back as deleted.
    const std::string root = m_folder.File("root");
    Write("root/Presets/Pad.tvpr", "pad");
    Write("root/Scales/a.scl", "scale");
    CLocalFileList first(root.c_str()), empty(root.c_str());
    first.AddFile((root + "/Presets/Pad.tvpr").c_str());
    first.AddFile((root + "/Scales/a.scl").c_str());
    // The comparison needs no more than the records: against a list without any, both files are
    // new.
    first.CompareWithPreviousState(empty);
    for (int i = 0; i < first.GetNumberOfFiles(); ++i) EXPECT_EQ(first.GetFile(i)->GetFileStatus(), eFileStatusNew);
    CLocalFileList later(root.c_str());
    // The other way round: the current list has no records, so it ends up with two, in the order
    // of the previous list.
    later.CompareWithPreviousState(first);
    ASSERT_EQ(later.GetNumberOfFiles(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(later.GetFile(i)->GetFileStatus(), eFileStatusDeleted);
        EXPECT_EQ(later.GetFile(i)->GetPreviousState(), first.GetFile(i));
    }
}

TEST_F(CloudFileListsTest, LocalRecordsReadTheFileSystem) {
    const std::string root = m_folder.File("root");
    Write("root/Presets/Pad.tvpr", "abc");
    Write("root/Presets/.DS_Store", "x");
    Write("root/Presets/Deep/Down/Lead.tvpr", "lead");
    // Paths past 255 bytes are listed whole, and only to five folders below the one listed.
    const std::string longName = "/Presets/" + std::string(240, 'n') + "/" + std::string(240, 'm') + ".tvpr";
    // The two names are 240 bytes each, so that each fits a file system's usual limit of 255 for
    // one name while the whole path passes it.
    Write("root" + longName, "long");
    // Presets, 1, 2, 3 and 4 are the five folders below the root. The folder 5 in the next line is
    // the sixth, so its file is left out.
    Write("root/Presets/1/2/3/4/Five.tvpr", "five");
    Write("root/Presets/1/2/3/4/5/Six.tvpr", "six");
    // Links are neither listed nor followed, a listed folder that is one neither; those to a
    // folder, or of a name the listing takes, are noted.
    ASSERT_EQ(::symlink("Deep", (root + "/Presets/DeepToo").c_str()), 0);
    ASSERT_EQ(::symlink("Pad.tvpr", (root + "/Presets/Alias.tvpr").c_str()), 0);
    // A link to its own folder would lead round in a circle if it were followed.
    ASSERT_EQ(::symlink(".", (root + "/Presets/1/Self").c_str()), 0);
    ASSERT_EQ(::symlink("Presets", (root + "/Linked").c_str()), 0);
    CLocalFileList list(root.c_str());
    list.AddFilesUnderDirectory(root.c_str(), true, "*");
    // A folder that does not exist adds no record and does not disturb those already there.
    list.AddFilesUnderDirectory(m_folder.File("absent").c_str(), true, "*");
    const CLocalFile* pad = list.GetFile("/Presets/Pad.tvpr");
    ASSERT_NE(pad, nullptr);
    // The well-known MD5 digest of "abc".
    EXPECT_STREQ(pad->GetMD5Hash(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(pad->GetFileSize(), 3);
    EXPECT_GT(pad->GetLastModificationTime(), 0);
    EXPECT_NE(list.GetFile("/Presets/Deep/Down/Lead.tvpr"), nullptr);
    ASSERT_NE(list.GetFile(longName.c_str()), nullptr);
    EXPECT_EQ(list.GetFile(longName.c_str())->GetFileSize(), 4);
    EXPECT_NE(list.GetFile("/Presets/1/2/3/4/Five.tvpr"), nullptr);
    EXPECT_EQ(list.GetFile("/Presets/1/2/3/4/5/Six.tvpr"), nullptr);
    // The folder that was not entered is named, so a caller can tell that the list leaves
    // something out.
    EXPECT_EQ(list.FoldersTooDeep(), std::vector<std::string>{root + "/Presets/1/2/3/4/5"});
    // Pad, Lead, the file with the long path and Five. The .DS_Store is left out although the
    // pattern is "*".
    EXPECT_EQ(list.GetNumberOfFiles(), 4);
    std::vector<std::string> links = list.LinksNotFollowed();
    // A folder's entries come in no fixed order, so the links are sorted before they are compared.
    std::sort(links.begin(), links.end());
    EXPECT_EQ(links, (std::vector<std::string>{root + "/Linked", root + "/Presets/1/Self", root + "/Presets/Alias.tvpr",
                                               root + "/Presets/DeepToo"}));
    CLocalFileList linked(root.c_str());
    // The folder handed in is itself a link: nothing below it is listed, and the link is noted
    // like those found on the way.
    linked.AddFilesUnderDirectory((root + "/Linked").c_str(), true, "*");
    EXPECT_EQ(linked.GetNumberOfFiles(), 0);
    EXPECT_EQ(linked.LinksNotFollowed(), std::vector<std::string>{root + "/Linked"});
    for (int i = 0; i < list.GetNumberOfFiles(); ++i)
        EXPECT_EQ(std::string(list.GetFile(i)->GetPath()).find(".DS_Store"), std::string::npos);
    // A file that is not there still gets a record, with zero size and time and an empty digest;
    // no null pointer comes back.
    const CLocalFile* gone = list.AddFile((root + "/missing.tvpr").c_str());
    EXPECT_EQ(gone->GetFileSize(), 0);
    EXPECT_EQ(gone->GetLastModificationTime(), 0);
    EXPECT_STREQ(gone->GetMD5Hash(), "");

    CLocalFileList windows("C:\\Docs");
    // Backslashes become slashes in the relative path, so that it has the same form as the part of
    // a bucket key below the prefix.
    EXPECT_STREQ(windows.AddFile("C:\\Docs\\Presets\\Pad.tvpr")->GetRelativePath(), "/Presets/Pad.tvpr");
}

TEST_F(CloudFileListsTest, LocalListFileKeepsItsOrderAndLeavesOutDeletedRecords) {
    const std::string root = m_folder.File("root");
    Write("root/a.tvpr", "abc");
    Write("root/b.tvpr", "b");
    CLocalFileList list(root.c_str());
    list.AddFile((root + "/a.tvpr").c_str());
    // This file exists on the disk, yet it is left out of the saved list: the mark decides, not
    // the disk.
    list.AddFile((root + "/b.tvpr").c_str())->SetFileStatus(eFileStatusDeleted);
    list.AddFile((root + "/c.tvpr").c_str())->SetFileStatus(eFileStatusDeleteQueued);
    // The opposite case: there is no such file, but a record waiting for its upload is kept.
    list.AddFile((root + "/d.tvpr").c_str())->SetFileStatus(eFileStatusUploadQueued);
    const std::string path = m_folder.File("LocalFilesList.xml");
    ASSERT_TRUE(list.SaveFilesList(path.c_str()));
    // Whatever the saving uses on its way, no temporary file may stay beside the list.
    EXPECT_EQ(testsupport::TemporaryFilesOf(path), std::vector<std::string>{});

    const std::string text = ReadTextFile(path);
    // A search backwards from position 0 can match at the start only, so this asks whether the
    // text begins so.
    EXPECT_EQ(text.rfind("<LocalFileList syncDate=\"", 0), 0u) << text;
    // Fixes the layout of the stored list, with its line break, indent and order of attributes.
    // The text ends before the time, which differs from run to run.
    EXPECT_NE(text.find("\" rootPath=\"" + root + "\">\n    <LocalFile path=\"" + root +
                        "/a.tvpr\" size=\"3\" md5Hash=\"900150983cd24fb0d6963f7d28e17f72\" lastModificationTime=\""),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("b.tvpr"), std::string::npos);
    EXPECT_EQ(text.find("c.tvpr"), std::string::npos);

    // The list is made with an empty root, so the root checked below comes from the file.
    CLocalFileList read("");
    ASSERT_TRUE(read.LoadFilesList(path.c_str()));
    EXPECT_STREQ(read.GetRootPath(), root.c_str());
    EXPECT_EQ(read.GetSyncDate(), list.GetSyncDate());
    // Records a and d are left, in the order in which they were added.
    ASSERT_EQ(read.GetNumberOfFiles(), 2);
    EXPECT_STREQ(read.GetFile(0)->GetRelativePath(), "/a.tvpr");
    EXPECT_STREQ(read.GetFile(0)->GetMD5Hash(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(read.GetFile(0)->GetFileSize(), 3);
    EXPECT_EQ(read.GetFile(0)->GetLastModificationTime(), list.GetFile(0)->GetLastModificationTime());
    // With b and c gone, d moves up from the fourth place to the second.
    EXPECT_STREQ(read.GetFile(1)->GetRelativePath(), "/d.tvpr");

    // A missing list is no list yet; a damaged one is a failure, not an empty list.
    CLocalFileList none("r");
    // True with no file there: a device that has not stored a list yet starts from an empty one.
    EXPECT_TRUE(none.LoadFilesList(m_folder.File("absent.xml").c_str()));
    // A list cut off in its second element, an empty file and text that is no XML. Were one of
    // them taken as an empty previous list, the comparison would mark all files as new.
    for (const char* damaged : {"<LocalFileList rootPath=\"r\"><LocalFile path=\"r/a\"", "", "not xml at all <"}) {
        SCOPED_TRACE(damaged);
        CLocalFileList bad("r");
        EXPECT_FALSE(bad.LoadFilesList(Write("damaged.xml", damaged).c_str()));
        // Nothing read before the damage stays in the list either.
        EXPECT_EQ(bad.GetNumberOfFiles(), 0);
    }
}

TEST(CloudFileLists, AStoredBucketSnapshotReadsBackAsTheBucketTheRunLeft) {
    testsupport::TempFolder root;
    const std::string prefix = "Users/u/Mirovel";
    const std::string empty = root.File("Empty.xml");
    // A listing without objects gives the snapshot its name and prefix, so that what is saved
    // below can be read as a listing of this prefix.
    ASSERT_TRUE(
        WriteTextFile(empty, "<ListBucketResult><Name>b</Name><Prefix>" + prefix + "</Prefix></ListBucketResult>"));
    CListBucketResult snapshot(empty.c_str(), prefix.c_str());
    ASSERT_TRUE(snapshot.IsComplete());
    // Records of every mark; those of objects gone or being deleted stay out.
    CBucketFile* kept =
        snapshot.AddFile((prefix + "/Presets/Kept.tvpr").c_str(), 12, 1556714096, "0123456789abcdef0123456789abcdef");
    // The name holds &, < and >, which have to be escaped in XML and come back as they were. The
    // digest is not an MD5 in hexadecimal and must be kept as it stands.
    CBucketFile* composed =
        snapshot.AddFile((prefix + "/Presets/Composed & <odd>.tvpr").c_str(), 7, 1600000000, "CJ0a1b2c3d4e-2");
    CBucketFile* changed =
        snapshot.AddFile((prefix + "/Scales/Changed.scl").c_str(), 3, 1600000001, "ffffffffffffffffffffffffffffffff");
    // A changed object is still in the bucket, so unlike the two below it is stored.
    changed->SetFileStatus(eFileStatusChanged);
    snapshot.AddFile((prefix + "/Presets/Gone.tvpr").c_str(), 1, 1, "11111111111111111111111111111111")
        ->SetFileStatus(eFileStatusDeleted);
    snapshot.AddFile((prefix + "/Presets/Deleting.tvpr").c_str(), 1, 1, "22222222222222222222222222222222")
        ->SetFileStatus(eFileStatusDeleteQueued);
    const std::string path = root.File("CloudFilesList.xml");
    ASSERT_TRUE(snapshot.SaveListing(path.c_str()));

    // Read back by the same strict reader as a listing from the bucket: a prefix that does not
    // match or a flag for more pages would make it fail.
    CListBucketResult read(path.c_str(), prefix.c_str());
    ASSERT_TRUE(read.IsComplete());
    // Five records were added, and the two marked as deleted or to be deleted were not written.
    ASSERT_EQ(read.GetNumberOfFiles(), 3);
    for (const CBucketFile* expected : {kept, composed, changed}) {
        // The records are looked up by key, so this does not test their order.
        const CBucketFile* found = read.GetFile(expected->GetPath());
        ASSERT_NE(found, nullptr) << expected->GetPath();
        EXPECT_STREQ(found->GetMD5Hash(), expected->GetMD5Hash());
        EXPECT_EQ(found->GetSize(), expected->GetSize());
        EXPECT_EQ(found->GetLastModified(), expected->GetLastModified());
    }
}

namespace {

// A large library's state lists, as the sync stores them: record i names the file of that
// number, and its digest is i's unless it changed.
std::string Digest(int i, bool changed) {
    char text[33] = {};
    // Twice the number, and one more if changed, written as 32 hexadecimal digits. Record 3 gives
    // 6 or 7, record 4 gives 8 or 9, so no two records share a digest and a changed one differs
    // from all unchanged ones. The array has room for the ending zero.
    std::snprintf(text, sizeof text, "%032x", static_cast<unsigned>(i) * 2u + (changed ? 1u : 0u));
    return text;
}

std::string Relative(int i) {
    // Record 100 is "/Presets/Bank 3/Evolving Pad 100.tvpr". The files are spread over 97 folders,
    // and the number in the name keeps each path different.
    return "/Presets/Bank " + std::to_string(i % 97) + "/Evolving Pad " + std::to_string(i) + ".tvpr";
}

// The records first to last (last excluded), those for which changed is true with another digest.
template <typename Changed>
std::string LocalListXml(const std::string& root, int first, int last, Changed changed) {
    std::string text = "<LocalFileList syncDate=\"2026-12-01 10:00:00\" rootPath=\"" + root + "\">\n";
    // The records carry no time, which the reader accepts.
    for (int i = first; i < last; ++i)
        text += "<LocalFile path=\"" + root + Relative(i) + "\" size=\"1234\" md5Hash=\"" + Digest(i, changed(i)) +
                "\"/>\n";
    return text + "</LocalFileList>\n";
}

template <typename Changed>
std::string ListingXml(int first, int last, Changed changed) {
    // As little as a bucket lists of an object, so that 400,000 of them stay within a list's bound.
    std::string contents;
    for (int i = first; i < last; ++i)
        contents += "<Contents><Key>" + std::string(kPrefix) + Relative(i) + "</Key><ETag>\"" + Digest(i, changed(i)) +
                    "\"</ETag><Size>1234</Size></Contents>\n";
    // Uses the default prefix, the one Relative's paths are put after in the keys above.
    return Listing(contents);
}

// previous holds records 0 to n, current records n/4 to n + n/4 (a quarter gone, a quarter new),
// every third of those both hold with another digest: each record's mark and link is what a
// search from the first record gives, and each look-up compares about one name, where a search
// compares half the list's. The comparison takes a step for each record of either list.
template <typename List>
void ExpectMarksOfALargeComparison(List& current, const List& previous, int n, const std::string& base) {
    // Taken before the comparison, which adds the deleted records. It also marks the place in the
    // list where those begin.
    const int before = current.GetNumberOfFiles();
    // The counter runs on for the life of the list, so the look-ups of this comparison are the
    // difference.
    const uint64_t compared = current.NamesCompared();
    CSnapshotSteps steps;
    ASSERT_TRUE(current.CompareWithPreviousState(previous, &steps));
    // Here n is 100,000: the current list holds files 25,000 to 124,999, and the 25,000 that are
    // gone make it 125,000.
    ASSERT_EQ(current.GetNumberOfFiles(), before + n / 4);
    // The current list is counted with its added records: 100,000 + 125,000 = 225,000 steps.
    EXPECT_EQ(steps.Count(), static_cast<uint64_t>(previous.GetNumberOfFiles() + current.GetNumberOfFiles()));
    const uint64_t lookups = static_cast<uint64_t>(previous.GetNumberOfFiles());
    // Allows two names for each look-up, which leaves room for some names that fall together. A
    // search through the list would compare thousands.
    EXPECT_LE(current.NamesCompared() - compared, 2 * lookups) << "names compared for " << lookups << " look-ups";
    for (int k = 0; k < current.GetNumberOfFiles(); ++k) {
        const auto* record = current.GetFile(k);
        // Record k of the current list is file n/4 + k; the deleted ones follow, files 0 to n/4.
        const int i = k < before ? n / 4 + k : k - before;
        // With n = 100,000, record 0 is file 25,000, which is unchanged, and record 2 is file
        // 25,002, a multiple of 3 and so changed. Record 75,000 is file 100,000 and new; record
        // 100,000 is file 0 and deleted. The order of the tests matters, as deleted and new files
        // may be multiples of 3 too.
        const eFileStatus expected = i < n / 4    ? eFileStatusDeleted
                                     : i >= n     ? eFileStatusNew
                                     : i % 3 == 0 ? eFileStatusChanged
                                                  : eFileStatusUnchanged;
        // An ASSERT, so that one wrong record ends the loop instead of reporting up to 125,000
        // failures.
        ASSERT_EQ(record->GetFileStatus(), expected) << k;
        ASSERT_EQ(std::string(record->GetPath()), base + Relative(i)) << k;
        const auto* linked = record->GetPreviousState();
        // New files have no previous record, so their link is null; the deleted ones link back
        // like those in both lists.
        ASSERT_EQ(linked, i < n ? previous.GetFile(i) : nullptr) << k;
        if (i >= n / 4 && i < n) {
            ASSERT_EQ(previous.GetFile(i)->GetNextState(), record) << k;
        }
    }
}

// Large enough that comparing each name with half the list would take billions of comparisons.
constexpr int kLargeLibrary = 100000;

}  // namespace

TEST_F(CloudFileListsTest, TheStateListsOfAHundredThousandFilesCompareWithAboutOneLookUpAFile) {
    const auto changed = [](int i) { return i % 3 == 0; };
    const auto same = [](int) { return false; };
    const int n = kLargeLibrary;
    const std::string root = "/home/u/Mirovel";

    // Both lists get their root from the files they load.
    CLocalFileList previousLocal(""), currentLocal("");
    ASSERT_TRUE(previousLocal.LoadFilesList(Write("previous.xml", LocalListXml(root, 0, n, same)).c_str()));
    ASSERT_TRUE(
        currentLocal.LoadFilesList(Write("current.xml", LocalListXml(root, n / 4, n + n / 4, changed)).c_str()));
    ASSERT_EQ(previousLocal.GetNumberOfFiles(), n);
    // An ASSERT that fails in the helper ends the helper and not the test, so the bucket's lists
    // are still compared.
    ExpectMarksOfALargeComparison(currentLocal, previousLocal, n, root);

    CListBucketResult previousListing(Write("previous-listing.xml", ListingXml(0, n, same)).c_str(), kPrefix);
    CListBucketResult currentListing(Write("listing.xml", ListingXml(n / 4, n + n / 4, changed)).c_str(), kPrefix);
    ASSERT_TRUE(previousListing.IsComplete() && currentListing.IsComplete());
    ASSERT_EQ(previousListing.GetNumberOfFiles(), n);
    // The same helper serves both kinds of list; only the base of the full paths differs, the root
    // there and the prefix here.
    ExpectMarksOfALargeComparison(currentListing, previousListing, n, kPrefix);
}

TEST_F(CloudFileListsTest, AReadOrAComparisonEndsAtTheFirstCheckAfterTheRunIsNoLongerWanted) {
    const auto same = [](int) { return false; };
    const int n = kLargeLibrary;
    const std::string localList = Write("local.xml", LocalListXml("/r", 0, n, same));
    const std::string listing = Write("listing.xml", ListingXml(0, n, same));
    // The run is no longer wanted from the check-th time it asks: nothing more is done.
    constexpr int kCheck = 10;
    int asked = 0;
    // Counts how often it is asked and says yes from the tenth time on.
    const auto quitAt = [&asked] { return ++asked >= kCheck; };
    const auto expectEndedAtTheCheck = [&](const CSnapshotSteps& steps) {
        // Exactly ten questions: after the first yes the work stops asking. The steps also end at
        // the tenth check, which comes after ten strides, so nothing was done past it.
        EXPECT_EQ(asked, kCheck);
        EXPECT_EQ(steps.Count(), kCheck * CSnapshotSteps::kStride);
        EXPECT_TRUE(steps.Stopped());
        // The counter is shared by the four blocks, so it is set back for the next one.
        asked = 0;
    };
    {
        CSnapshotSteps steps(quitAt);
        CLocalFileList read("");
        std::string unread;
        // A read that was stopped returns false, as a damaged list does.
        EXPECT_FALSE(read.LoadFilesList(localList.c_str(), &unread, &steps));
        expectEndedAtTheCheck(steps);
    }
    {
        CSnapshotSteps steps(quitAt);
        // The constructor cannot return a failure, so a stopped read shows as a listing that is
        // not complete.
        EXPECT_FALSE(CListBucketResult(listing.c_str(), kPrefix, &steps).IsComplete());
        expectEndedAtTheCheck(steps);
    }
    {
        CLocalFileList previous(""), current("");
        // Loaded without steps, so it is read whole and does not use up any of the ten questions.
        ASSERT_TRUE(previous.LoadFilesList(localList.c_str()));
        CSnapshotSteps steps(quitAt);
        EXPECT_FALSE(current.CompareWithPreviousState(previous, &steps));
        expectEndedAtTheCheck(steps);
        // Stopped a few thousand records in: the rest of the records are left unmarked.
        EXPECT_EQ(current.GetNumberOfFiles(), static_cast<int>(kCheck * CSnapshotSteps::kStride) - 1);
    }
    {
        CListBucketResult previous(listing.c_str(), kPrefix), current;
        CSnapshotSteps steps(quitAt);
        // The current listing has neither records nor a prefix, so again each step deals with a
        // record of the previous one.
        EXPECT_FALSE(current.CompareWithPreviousState(previous, &steps));
        expectEndedAtTheCheck(steps);
    }
}

TEST_F(CloudFileListsTest, ALookUpFindsTheFirstRecordWhosePathOrRelativePathIsTheText) {
    // A record's relative path can be another's whole path; a saved list can repeat a record.
    CLocalFileList list("/r");
    CLocalFile* nested = list.AddFile("/r/r/a.tvpr");  // relative path /r/a.tvpr
    CLocalFile* top = list.AddFile("/r/a.tvpr");       // whole path /r/a.tvpr
    list.AddFile("/r/a.tvpr");
    // The text is the relative path of the first record and the whole path of the second. The
    // record added first wins, whichever of its two names matches.
    EXPECT_EQ(list.GetFile("/r/a.tvpr"), nested);
    // The second and third records are the same file, and again the earlier one is found.
    EXPECT_EQ(list.GetFile("/a.tvpr"), top);
    EXPECT_EQ(list.GetFile("/r/r/a.tvpr"), nested);
    EXPECT_EQ(list.GetFile("/b.tvpr"), nullptr);
    EXPECT_EQ(list.GetFile(nullptr), nullptr);
    // A look-up in a list without records finds nothing.
    EXPECT_EQ(CLocalFileList("/r").GetFile("/a.tvpr"), nullptr);
}

// How long the comparison of two state lists takes, for measuring (a run of its own:
// --gtest_also_run_disabled_tests; the sizes in MIROVEL_STATE_RECORDS, "20000,80000,400000" by
// default): the device's list and the bucket's, each against a previous one of as many records.
TEST_F(CloudFileListsTest, DISABLED_TheComparisonTimeOfLargeStateLists) {
    const char* asked = std::getenv("MIROVEL_STATE_RECORDS");
    std::string sizes = asked != nullptr ? asked : "20000,80000,400000";
    const auto changed = [](int i) { return i % 3 == 0; };
    const auto same = [](int) { return false; };
    for (size_t start = 0; start < sizes.size();) {
        // After the last comma the search finds nothing, and the minimum makes the end of the text
        // the end of the number. For "20000,80000" the first number ends at 5 and the second at
        // 11; start then becomes 12, past the end, and the loop stops.
        const size_t comma = std::min(sizes.find(',', start), sizes.size());
        const int n = std::atoi(sizes.substr(start, comma - start).c_str());
        start = comma + 1;
        // Text that is not a number reads as 0 and is passed over, as is an empty entry between
        // two commas.
        if (n <= 0) continue;
        const std::string root = "/home/u/Mirovel";
        // Made anew for each size, because a comparison leaves marks and added records in the
        // lists.
        CLocalFileList previousLocal(""), currentLocal("");
        ASSERT_TRUE(previousLocal.LoadFilesList(Write("previous.xml", LocalListXml(root, 0, n, same)).c_str()));
        ASSERT_TRUE(
            currentLocal.LoadFilesList(Write("current.xml", LocalListXml(root, n / 4, n + n / 4, changed)).c_str()));
        CListBucketResult previousListing(Write("previous-listing.xml", ListingXml(0, n, same)).c_str(), kPrefix);
        CListBucketResult currentListing(Write("listing.xml", ListingXml(n / 4, n + n / 4, changed)).c_str(), kPrefix);
        ASSERT_TRUE(previousListing.IsComplete() && currentListing.IsComplete()) << n;
        // Times the comparison alone: the lists are loaded before, so reading the files does not
        // count. The steady clock is not moved by changes of the system's time.
        const auto seconds = [](auto compare) {
            const auto begin = std::chrono::steady_clock::now();
            compare();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        };
        const double local = seconds([&] { currentLocal.CompareWithPreviousState(previousLocal); });
        const double listing = seconds([&] { currentListing.CompareWithPreviousState(previousListing); });
        std::printf("%d records: the device's list compares in %.3f s, the bucket's in %.3f s\n", n, local, listing);
    }
}
