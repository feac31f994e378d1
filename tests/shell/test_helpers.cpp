// What the file-manager helpers make of a profile: the info tip, the detail
// columns, the CSV export and the thumbnail, through the reader module.
#include "platform/com/bitmap.h"
#include "shell/client/readerclient.h"
#include "shell/columns/columns.h"
#include "shell/infotip/infotip.h"
#include "shell/menu/csvexport.h"
#include "shell/thumbnail/thumbnail.h"
#include "tests/shell/profilefixture.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <set>

#include <png.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace qrv;
using namespace qrv::shell;

namespace {

// Binary mode keeps every byte as written, so the comparisons see "\r" and "\n" apart. A file that
// is missing gives an empty string rather than an error, and the test then fails on the text it
// expected.
std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

com::ComPtr<IZLM_DataFile> openFixture(const std::filesystem::path& path)
{
    com::ComPtr<IZLM_DataFile> reader;
    int32_t error = -1;
    EXPECT_EQ(OpenProfile(path.string(), reader, error), S_OK);
    EXPECT_EQ(error, 0);
    return reader;
}

// Runs a program of the build with arguments; its exit status.
int run(const std::string& command) { return std::system(command.c_str()) >> 8; }

// Pixels lie row after row, three bytes each, with no padding between rows; at() depends on that
// packing, which readPng asks for.
struct Png {
    png_uint_32 width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Gives the pixel as 0xRRGGBB. In a picture 100 wide, (10, 10) starts at byte (10 * 100 + 10)
    // * 3 = 3030. The coordinates are not checked, so a caller first makes sure of the size.
    uint32_t at(int x, int y) const
    {
        const uint8_t* p = rgb.data() + (size_t(y) * width + size_t(x)) * 3;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// Uses libpng's simplified interface in two steps: the first reads the header and gives the size,
// the second decodes into a buffer made to fit. False means that either step failed; after a
// failed second step the width and height are already set, so the result alone tells whether the
// pixels count.
bool readPng(const std::filesystem::path& path, Png& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The format has to be set before PNG_IMAGE_SIZE, which works out the bytes from it: 100 x 50
    // in RGB is 15,000. The row stride of 0 given to the second step means tightly packed rows.
    image.format = PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

}  // namespace

TEST(TipDate, FormatsAndRange)
{
    // A date is a count of days from 30 Dec 1899 with the time as the fraction of a day. The
    // fraction counts forward even for negative dates: -1.25 is day -1, 29 Dec, plus a quarter of
    // a day, 6:00. 39514.99999999 is less than a thousandth of a second short of midnight, so
    // rounding has to carry into the next day and not show 24:00:00.
    const std::pair<double, const char*> cases[] = {
        {fixture::kStartRun, "7 Mar 2008 (14:05:09)"},
        {0.0, "30 Dec 1899 (0:00:00)"},
        {39514.99999999, "8 Mar 2008 (0:00:00)"},  // rounded to the nearest second
        {-1.25, "29 Dec 1899 (6:00:00)"},
        {2958465.0, "31 Dec 9999 (0:00:00)"},
    };
    for (const auto& [date, text] : cases) {
        std::string out;
        EXPECT_TRUE(FormatTipDate(date, out)) << date;
        EXPECT_EQ(out, text);
    }
    std::string out;
    // The last day passes above at its midnight, yet noon of that day is refused, so the upper
    // limit is on the whole number and not on the day. The second value lies below the lower end
    // of the range.
    EXPECT_FALSE(FormatTipDate(2958465.5, out));
    EXPECT_FALSE(FormatTipDate(-657435.0, out));
    // Columns write the year first and pad every part to two digits; the tip shows this same
    // moment as 8 Mar 2008 (9:30:00).
    EXPECT_TRUE(FormatColumnDate(fixture::kDownload, out));
    EXPECT_EQ(out, "2008-03-08 09:30:00");
}

TEST(InfoTip, LinesOfAProfile)
{
    TempDir dir;
    fixture::normalProfile().write(dir / "a.qrv");
    std::string tip;
    ASSERT_TRUE(BuildInfoTip((dir / "a.qrv").string(), tip));
    // The paint type appears by its logical name, without library prefix or extension. The notes
    // come last and keep their own "\r\n", and no line break is added after them.
    EXPECT_EQ(tip, "Serial number: 10234-17\n"
                   "Paint-Type: Paints\\Blue\n"
                   "Start Run: 7 Mar 2008 (14:05:09)\n"
                   "Downloaded: 8 Mar 2008 (9:30:00)\n"
                   "Operator: J\xC3\xB6rg\n"
                   "Notes:\nLine 3\r\nsecond shift");
}

TEST(InfoTip, MissingPartsAndInvalidFiles)
{
    TempDir dir;
    // No paint type, no batch (the reader answers an empty text for it),
    // empty notes, start 0.0.
    fixture::File f;
    // In group 21, text 1 comes out as the operator, 2 as the first half of the serial number and
    // 0 as the notes.
    f.text(21, 1, "Ann");
    f.text(21, 2, "10234");
    f.text(21, 0, "");
    f.date(6, 0.0);
    f.date(5, 3000000.0);  // beyond the year 9999: no line
    f.write(dir / "b.qrv");
    std::string tip;
    ASSERT_TRUE(BuildInfoTip((dir / "b.qrv").string(), tip));
    // A part that is absent and a part that is empty differ: the missing paint type drops its
    // line, while the empty batch leaves the dash of "10234-" and empty notes leave their heading.
    // A start of 0.0 is a real date here and is shown.
    EXPECT_EQ(tip, "Serial number: 10234-\nStart Run: 30 Dec 1899 (0:00:00)\nOperator: Ann\nNotes:\n");
    std::ofstream(dir / "c.qrv") << "not a block file at all, cut short";
    // An unreadable file still returns true, with the message as the tip. The same string is used
    // again each time, so this also shows that the old tip is replaced and not added to.
    ASSERT_TRUE(BuildInfoTip((dir / "c.qrv").string(), tip));
    EXPECT_EQ(tip, "Invalid file");
    ASSERT_TRUE(BuildInfoTip((dir / "missing.qrv").string(), tip));
    EXPECT_EQ(tip, "Invalid file");
}

TEST(Columns, DescriptionsAndValues)
{
    CProfileColumns columns;
    ColumnInfo info{};
    EXPECT_EQ(columns.GetColumnInfo(0, info), S_OK);
    EXPECT_STREQ(info.title, "Serial#");
    EXPECT_EQ(info.stateFlags, 0x21u);
    // Column 4 is answered with S_OK but without a title, and the title left in info by the first
    // call has to be cleared. S_FALSE at 5 is how a caller counting upwards learns that the
    // columns have ended.
    EXPECT_EQ(columns.GetColumnInfo(4, info), S_OK);
    EXPECT_EQ(info.title, nullptr) << "the file manager's own author column";
    EXPECT_EQ(columns.GetColumnInfo(5, info), S_FALSE);

    TempDir dir;
    // The extension is in capitals, so the match must ignore case.
    fixture::normalProfile().write(dir / "Run.QRV");
    const ColumnFile file{(dir / "Run.QRV").string(), 0};
    com::Variant v;
    // A value is addressed by a column set and a number within it, so the same number can mean
    // different things: number 4 of Summary is the author, while number 4 of Own is not served at
    // all.
    ASSERT_EQ(columns.GetItemData(ColumnInfo::Own, 0, file, v), S_OK);
    EXPECT_EQ(*v.asBstr(), "10234-17");
    ASSERT_EQ(columns.GetItemData(ColumnInfo::Own, 2, file, v), S_OK);
    ASSERT_TRUE(v.asDate());
    EXPECT_DOUBLE_EQ(*v.asDate(), fixture::kStartRun);
    // Each character of "\r\n" turns into a blank of its own, which is why two blanks stand
    // between the lines.
    ASSERT_EQ(columns.GetItemData(ColumnInfo::Summary, 6, file, v), S_OK);
    EXPECT_EQ(*v.asBstr(), "Line 3  second shift") << "line breaks become blanks";
    ASSERT_EQ(columns.GetItemData(ColumnInfo::Summary, 4, file, v), S_OK);
    EXPECT_EQ(*v.asBstr(), "J\xC3\xB6rg");
    // The 5 is there to be cleared. A served column without a value answers S_OK and an empty
    // variant, and a value left from the previous file would otherwise show in the wrong row.
    v = com::Variant::i4(5);
    EXPECT_EQ(columns.GetItemData(ColumnInfo::Own, 3, file, v), S_OK);
    EXPECT_TRUE(v.isEmpty());
    EXPECT_EQ(columns.GetItemData(ColumnInfo::Own, 4, file, v), S_FALSE);
    EXPECT_EQ(columns.GetItemData(ColumnInfo::Summary, 5, file, v), S_FALSE);
}

TEST(Columns, WhichFilesAndTheTwoEntryCache)
{
    std::vector<std::string> reads;
    // Stands in for the real reader and notes each path it is asked for, so a call missing from
    // the list was answered from the cache. Returning false reports a file that could not be read.
    CProfileColumns columns([&](const std::string& path, CProfileColumns::Entry& e) {
        reads.push_back(path);
        e.serial = com::Variant::bstr(path);
        return path != "/x/bad.qrv";
    });
    com::Variant v;
    // Attribute bits or a foreign extension turn a file away before the reader is called, so the
    // list of reads has to stay empty.
    EXPECT_EQ(columns.GetItemData(ColumnInfo::Own, 0, {"/x/dir.qrv", 0x10}, v), S_FALSE);
    EXPECT_EQ(columns.GetItemData(ColumnInfo::Own, 0, {"/x/off.qrv", 0x1000}, v), S_FALSE);
    EXPECT_EQ(columns.GetItemData(ColumnInfo::Own, 0, {"/x/a.prd", 0}, v), S_FALSE);
    EXPECT_TRUE(reads.empty());
    // The third path finds the first one's entry, yet the fourth still pushes that entry out. A
    // hit therefore does not renew an entry: the oldest read goes first, not the least recently
    // used. A failed read also answers S_OK, since the file is of the right kind.
    for (const char* p : {"/x/A.qrv", "/x/B.qrv", "/x/a.QRV", "/x/C.qrv", "/x/A.qrv", "/x/bad.qrv", "/x/bad.qrv"})
        EXPECT_EQ(columns.GetItemData(ColumnInfo::Own, 0, {p, 0}, v), S_OK) << p;
    // A, B, A (case-blind: cached), C, A (dropped by B and C: read again), bad twice (never kept).
    EXPECT_EQ(reads, (std::vector<std::string>{"/x/A.qrv", "/x/B.qrv", "/x/C.qrv", "/x/A.qrv", "/x/bad.qrv",
                                               "/x/bad.qrv"}));
    // The two failed reads took no place in the cache.
    EXPECT_EQ(columns.CachedEntries(), 2u);
}

TEST(CsvExport, NumbersAndPaths)
{
    // One decimal, rounded to the nearest tenth: -3.76 gives -3,8 and 0.05 goes up to 0,1. -0.04
    // rounds to zero and must lose its minus sign as well.
    const std::pair<double, const char*> numbers[] = {{180.04, "180,0"}, {-3.76, "-3,8"}, {25.96, "26,0"},
                                                      {2.5, "2,5"},      {-0.04, "0,0"},  {0.05, "0,1"}};
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(FormatTenths(value, ","), text) << value;
    // The extension is sought in the last part of the path alone, so the dot in the folder "b.c"
    // does not count. A name that is nothing but a dot and letters has no extension, and ".csv" is
    // added to it.
    EXPECT_EQ(ExportPathOf("/a/b/run.qrv"), "/a/b/run.csv");
    EXPECT_EQ(ExportPathOf("/a/b.c/run"), "/a/b.c/run.csv");
    EXPECT_EQ(ExportPathOf("/a/.qrv"), "/a/.qrv.csv");
}

TEST(CsvExport, GermanSeparatorsAsTheFormatShowsThem)
{
    TempDir dir;
    fixture::normalProfile().write(dir / "run.qrv");
    const std::vector<std::string> problems = ExportToCsv({(dir / "run.qrv").string()}, {";", ","});
    // The streamed part is evaluated just when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(problems.empty()) << problems.front();
    // The separators apply to the readings, the times and the names between channels. The interval
    // keeps its point, and the comma after each leading "" stays a comma. Times step by the 2,500
    // ms interval: 0,0, 2,5, 5,0, 7,5. Readings that are no temperature are written as 0,0, so the
    // rows stay aligned.
    EXPECT_EQ(slurp(dir / "run.csv"), ":version=2\n"
                                      ":units Temperature=Centegrade\n"
                                      ":units Time=mm:ss:hh\n"
                                      ":interval=0:2.5\n"
                                      ":number of channels=2\n"
                                      ":number of readings=4\n"
                                      "\"\",\"Time\";\"T1\";\"T2\"\n"
                                      "\"\",\"0,0\";20,0;21,0\n"
                                      "\"\",\"2,5\";180,0;-3,8\n"
                                      "\"\",\"5,0\";0,0;26,0\n"
                                      "\"\",\"7,5\";0,0;100,0\n");
}

TEST(CsvExport, NeverOverwritesAndGoesOnWithTheNextFile)
{
    TempDir dir;
    fixture::normalProfile().write(dir / "one.qrv");
    fixture::File f;
    // No probes, no readings, 90,000 ms. The seconds are not carried into minutes, giving 0:90.0,
    // and the table is reduced to its heading.
    f.longs(17, 1, {0, 0, 90000});
    f.write(dir / "two.qrv");
    std::ofstream(dir / "one.csv") << "kept";
    std::ofstream(dir / "bad.qrv") << "garbage";
    // The good file stands last, after one whose export exists and one that cannot be read, so its
    // export proves that the run went on. Problems come in the order of the files, and a success
    // adds none.
    const auto problems = ExportToCsv(
        {(dir / "one.qrv").string(), (dir / "bad.qrv").string(), (dir / "two.qrv").string()}, {",", "."});
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "Failed to create export file '" + (dir / "one.csv").string() + "'");
    EXPECT_EQ(problems[1], "Failed to load file '" + (dir / "bad.qrv").string() + "'");
    EXPECT_EQ(slurp(dir / "one.csv"), "kept");
    EXPECT_EQ(slurp(dir / "two.csv"), ":version=2\n:units Temperature=Centegrade\n:units Time=mm:ss:hh\n"
                                      ":interval=0:90.0\n:number of channels=0\n:number of readings=0\n\"\",\"Time\"\n");
    // A link in the export's place is not followed.
    std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "link.csv");
    // The link's target does not exist, so a plain create would go through the link and make
    // elsewhere.txt. The name itself being taken has to be enough to refuse.
    fixture::normalProfile().write(dir / "link.qrv");
    EXPECT_EQ(ExportToCsv({(dir / "link.qrv").string()}, {",", "."}).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.txt"));
}

TEST(CsvExport, HalfSecondInterval)
{
    TempDir dir;
    fixture::File f;
    f.longs(17, 1, {0, 0, 500});
    f.write(dir / "h.qrv");
    ASSERT_TRUE(ExportToCsv({(dir / "h.qrv").string()}, {",", "."}).empty());
    EXPECT_NE(slurp(dir / "h.csv").find(":interval=0:0.5\n"), std::string::npos);
}

TEST(CsvExport, UserSeparatorsFollowTheDecimalPoint)
{
    // The separators depend on the machine's settings, so the test checks how the two relate and
    // not their values. A comma used for decimals cannot also separate the fields.
    const CsvSeparators s = UserCsvSeparators();
    EXPECT_EQ(s.list, s.decimal == "," ? ";" : ",");
}

TEST(Thumbnail, FitsOnlyWhatIsLarger)
{
    // Left half black, right half white, both opaque, so the corners show whether the picture was
    // scaled whole or cropped.
    com::Bitmap b;
    b.width = 100;
    b.height = 50;
    b.pixels.assign(5000, 0xFF000000u);
    for (int y = 0; y < 50; ++y)
        for (int x = 50; x < 100; ++x)
            b.pixels[size_t(y) * 100 + size_t(x)] = 0xFFFFFFFFu;
    const com::Bitmap same = FitThumbnail(b, 128);
    EXPECT_EQ(same.width, 100);
    EXPECT_EQ(same.height, 50);
    // The longer side is brought to the limit and the other follows: 100 becomes 64, and 50 * 64 /
    // 100 = 32.
    const com::Bitmap small = FitThumbnail(b, 64);
    EXPECT_EQ(small.width, 64);
    EXPECT_EQ(small.height, 32);
    EXPECT_EQ(small.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(small.pixel(63, 31), 0xFFFFFFFFu);
}

TEST(Thumbnail, ThumbnailerRunAsFileManagersRunIt)
{
    TempDir dir;
    fixture::normalProfile().write(dir / "in.qrv");
    const std::string program = std::string(QRV_BIN_DIR) + "/ThumbPane";
    // The shell splits this command at blanks and the paths are not quoted, so the temporary
    // folder's path must not contain any.
    ASSERT_EQ(run(program + " -s 128 " + (dir / "in.qrv").string() + " " + (dir / "out.png").string()), 0);
    Png png;
    ASSERT_TRUE(readPng(dir / "out.png", png));
    EXPECT_EQ(png.width, 100u);
    EXPECT_EQ(png.height, 50u);
    EXPECT_EQ(png.at(10, 10), 0xFF0000u);
    EXPECT_EQ(png.at(90, 40), 0x0000FFu);
    // 100 x 50 into 32 gives 32 x 16, the same rule as FitThumbnail's.
    ASSERT_EQ(run(program + " -s 32 " + (dir / "in.qrv").string() + " " + (dir / "small.png").string()), 0);
    ASSERT_TRUE(readPng(dir / "small.png", png));
    EXPECT_EQ(png.width, 32u);
    EXPECT_EQ(png.height, 16u);

    // No preview, a preview that is no bitmap, no profile: non-zero, nothing written.
    fixture::File none;
    none.longs(17, 1, {0, 0, 1000});
    none.write(dir / "none.qrv");
    fixture::File gif;
    gif.raw(24, 0, {'G', 'I', 'F', '8'});
    gif.write(dir / "gif.qrv");
    std::ofstream(dir / "junk.qrv") << "junk";
    // All four rounds name the same x.png, so a picture left by one failure would also show in the
    // rounds after it. missing.qrv is never written.
    for (const char* name : {"none.qrv", "gif.qrv", "junk.qrv", "missing.qrv"}) {
        EXPECT_NE(run(program + " -s 128 " + (dir / name).string() + " " + (dir / "x.png").string() + " 2>/dev/null"), 0)
            << name;
        EXPECT_FALSE(std::filesystem::exists(dir / "x.png")) << name;
    }
}

// A named pipe put in place of the profile between the helpers' check of the
// path and their open of it: both helpers end at once with their failure,
// never waiting for a writer (they used to hang for ever in the open).
TEST(Helpers, APipePutInPlaceOfTheProfileAfterItsCheckIsNotWaitedFor)
{
    TempDir dir;
    const std::string profile = (dir / "in.qrv").string();
    const struct {
        const char* name;
        std::string arguments;
    } helpers[] = {
        {"ThumbPane", "-s 128 " + profile + " " + (dir / "out.png").string()},
        {"curaval-fileinfo", "--info " + profile},
        {"curaval-fileinfo", "--tip " + profile},
    };
    for (const auto& h : helpers) {
        SCOPED_TRACE(std::string(h.name) + " " + h.arguments);
        // From the second round on, the path holds the pipe of the round before. It has to go
        // first, because opening a pipe for writing waits for a reader.
        std::filesystem::remove(profile);
        fixture::normalProfile().write(profile);
        // The preloaded library makes the swap and learns the path from QRV_FIFO_AFTER_CHECK. env
        // stands after timeout so that the library is loaded into the helper and not into timeout
        // itself.
        const int status = run("timeout 30 env LD_PRELOAD=" + std::string(FIFO_AFTER_CHECK) +
                               " QRV_FIFO_AFTER_CHECK=" + profile + " " + QRV_BIN_DIR + "/" + h.name + " " +
                               h.arguments + " >/dev/null 2>&1");
        struct stat st {};
        ASSERT_EQ(::lstat(profile.c_str(), &st), 0);
        // Without a swap the round would say nothing about pipes, so this is checked before the
        // status.
        ASSERT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was not put in place of the profile";
        // 124 is what timeout itself returns when it had to end the program.
        EXPECT_NE(status, 124) << "the helper waited on the pipe";
        EXPECT_NE(status, 0);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
    }
}

// Every example profile the suite ships carries its preview: the file
// manager shows a thumbnail of each, drawn from a graph (not blank).
TEST(Thumbnail, EveryExampleProfileHasAThumbnail)
{
    TempDir dir;
    const std::string program = std::string(QRV_BIN_DIR) + "/ThumbPane";
    int profiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QRV_SOURCE_DIR) / "examples/Profiles")) {
        if (entry.path().extension() != ".qrv")
            continue;
        ++profiles;
        SCOPED_TRACE(entry.path().filename().string());
        // A new name for each profile, so a picture from an earlier round cannot pass for this
        // one.
        const auto out = dir / ("thumb" + std::to_string(profiles) + ".png");
        // Quotes keep a file name with blanks in one piece.
        ASSERT_EQ(run(program + " -s 128 '" + entry.path().string() + "' " + out.string()), 0);
        Png png;
        ASSERT_TRUE(readPng(out, png));
        EXPECT_EQ(png.width, 100u);
        EXPECT_EQ(png.height, 50u);
        // A blank picture has a single colour and a plain frame few more, so counting distinct
        // colours tells a drawn graph without fixing its pixels.
        std::set<uint32_t> colours;
        for (uint32_t y = 0; y < png.height; ++y)
            for (uint32_t x = 0; x < png.width; ++x)
                colours.insert(png.at(x, y));
        EXPECT_GT(colours.size(), 3u) << "curves on the background";
    }
    // Guards against a loop that found nothing and so checked nothing.
    EXPECT_GE(profiles, 4);
}

TEST(FileInfo, InfoLinesForTheExtension)
{
    TempDir dir;
    fixture::normalProfile().write(dir / "in.qrv");
    const std::string out = (dir / "out.txt").string();
    ASSERT_EQ(run(std::string(QRV_BIN_DIR) + "/curaval-fileinfo --info " + (dir / "in.qrv").string() + " >" + out), 0);
    // One key=value to a line, so a value may hold no line break. The tip's breaks are written as
    // the two characters \n or \r, and a real backslash is doubled to tell it from those; the
    // comments get blanks instead.
    EXPECT_EQ(slurp(out), "serial=10234-17\n"
                          "downloaded=2008-03-08 09:30:00\n"
                          "startrun=2008-03-07 14:05:09\n"
                          "comments=Line 3  second shift\n"
                          "author=J\xC3\xB6rg\n"
                          "tip=Serial number: 10234-17\\nPaint-Type: Paints\\\\Blue\\nStart Run: 7 Mar 2008 (14:05:09)\\n"
                          "Downloaded: 8 Mar 2008 (9:30:00)\\nOperator: J\xC3\xB6rg\\nNotes:\\nLine 3\\r\\nsecond shift\n");
    std::ofstream(dir / "junk.qrv") << "junk";
    // Status 3 still comes with a tip line, so a caller can show the message.
    EXPECT_EQ(run(std::string(QRV_BIN_DIR) + "/curaval-fileinfo --info " + (dir / "junk.qrv").string() + " >" + out), 3);
    EXPECT_EQ(slurp(out), "tip=Invalid file\n");
}
