// The collection details of a run and the stored form of library links.
#include "views/profile/collectiondetails.h"

#include "data/profiledocument.h"
#include "tests/views/sheet/sheettest.h"

#include <gtest/gtest.h>

using namespace sheettest;

TEST(CollectionDetails, FieldsShowTheRunAndStarsForMissingDates)
{
    // The expected texts below are English, so the strings are installed before the page is
    // filled.
    resultstest::installEnglishStrings();
    CProfileDocument profile;
    buildProfile(profile);
    profile.SetInfoText(ZLM_LOGGER_SERIAL_ID, "P2-0417");
    profile.SetInfoText(ZLM_LOGGER_BATCH_ID, "7");
    // Of the dates checked below, this is the one that is set: field 1183 shows it, while 1182 and
    // 1187 show stars.
    profile.SetDateTime(ZLM_START_RUN_DATE_TIME, 46001.5);
    CProfileCollectionPage page;
    struct Case {
        int origin;
        QString text;
    };
    // Origins 0 and 6 both fall back to the text for an unknown procedure, while 1 gives an empty
    // field.
    for (const Case& c : {Case{1, ""}, Case{5, "RealTime"}, Case{2, "File created by import procedure"},
                          Case{0, "** File created by unknown procedure"},
                          Case{6, "** File created by unknown procedure"}}) {
        profile.SetInfo(ZLM_METHOD_OF_FILE_CREATION, c.origin);
        // SetInfo may mark the profile as changed. Clearing the flag here makes the later check
        // speak for SetProfile alone.
        profile.SetModified(false);
        page.SetProfile(&profile);
        EXPECT_EQ(page.FieldText(1222), c.text) << c.origin;
        EXPECT_FALSE(profile.IsModified());
    }
    // Three probes and 300 samples are what buildProfile makes by default.
    EXPECT_EQ(page.FieldText(1176), "3");
    EXPECT_EQ(page.FieldText(1177), "1.0 second");
    EXPECT_EQ(page.FieldText(1178), "300");
    EXPECT_EQ(page.FieldText(1179), "P2-0417");
    EXPECT_EQ(page.FieldText(1184), "7");
    EXPECT_EQ(page.FieldText(1182), "***");
    EXPECT_NE(page.FieldText(1183), "***");
    EXPECT_EQ(page.FieldText(1187), "***");
    EXPECT_EQ(page.FieldText(1164), "");
    // Without a profile a field is empty rather than starred.
    page.SetProfile(nullptr);
    EXPECT_EQ(page.FieldText(1179), "");
}

TEST(CollectionDetails, LinksInsideTheLibraryAreStoredRelative)
{
    struct Case {
        const char* chosen;
        const char* expected;
    };
    // For the first case the folder is cut off, leaving "line a/six.ply"; the slash becomes a
    // backslash and "$1$" goes in front. The last case begins with the same letters as the folder
    // but lies outside it, so it stays whole.
    const Case cases[] = {
        {"/home/u/Probes/line a/six.ply", "$1$line a\\six.ply"},
        {"/home/u/Probes/six.ply", "$1$six.ply"},
        {"/mnt/other/six.ply", "/mnt/other/six.ply"},
        {"/home/u/ProbesOld/six.ply", "/home/u/ProbesOld/six.ply"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeLibraryLinkPath(c.chosen, "/home/u/Probes/", 1), c.expected) << c.chosen;
}
