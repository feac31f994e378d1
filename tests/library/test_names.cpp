// Names in the library: the order of file names, what the tree shows of a
// name, and which typed names are refused.
#include "library/librarynames.h"

#include <gtest/gtest.h>

using namespace qrv::library;

TEST(LibraryNames, FileNamesSortByTheirNumbersAfterThePrefix)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"File2.tem", "File10.tem", -1},
        {"1234-5__Run 9.qrv", "0000-1__Run 10.qrv", -1},  // only the part after "__" counts
        {"run 007.qrv", "run 7.qrv", 0},                   // the same number
        {"b.qrv", "A.qrv", 1},                             // upper-cased
        {"Oven", "Oven 2", 0},                             // a prefix compares equal
        // Digit runs longer than any machine number still compare as numbers.
        {"x99999999999999999999999999.qrv", "x100000000000000000000000000.qrv", -1},
        {"x100000000000000000000000001.qrv", "x100000000000000000000000000.qrv", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareNames(c.a, c.b), c.order) << c.a << " / " << c.b;
        EXPECT_EQ(CompareNames(c.b, c.a), -c.order) << c.b << " / " << c.a;
    }
}

TEST(LibraryNames, TheTreeShowsNamesWithoutPrefixAndExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a__b__c.tem", "b__c"},   {"__x.tem", "__x"},       {"1234-5__Line 2.qrv", "Line 2"},
        {"Default.tem", "Default"}, {"Batch.old", "Batch"},  {"no extension", "no extension"},
        {".profile", ".profile"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(DisplayName(name), QString(shown)) << name;
}

TEST(LibraryNames, NamesThatCouldLeaveTheFolderAreRefused)
{
    for (const char* bad : {"", ".", "..", "../up", "a/b", "a\\b", "x..y", "tab\there", "bell\x07", "del\x7f"})
        EXPECT_FALSE(IsAcceptableName(QString::fromLatin1(bad))) << bad;
    for (const char* good : {"Line 2", "Oven #3", "T.air", "a.b", "Über"})
        EXPECT_TRUE(IsAcceptableName(QString::fromUtf8(good))) << good;
}
