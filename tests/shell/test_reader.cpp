// The profile reader module against profile files built from the block
// layout: results and failure codes of its sixteen methods.
#include "platform/com/bitmap.h"
#include "shell/reader/zlm_datafile.h"
#include "tests/shell/profilefixture.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace qrv;
using namespace qrv::shell;

namespace {

// Made at first use from the folder of the build's modules and then shared by every test.
const com::ClassRegistry& registry()
{
    static const com::ClassRegistry r(QRV_BIN_DIR);
    return r;
}

// On failure the reason is part of the test's message and the pointer returned is null.
com::ComPtr<IZLM_DataFile> newReader()
{
    com::ComPtr<IZLM_DataFile> reader;
    std::string why;
    EXPECT_EQ(registry().create(kDataFileProgId, reader, &why), S_OK) << why;
    return reader;
}

// intFileRead returns S_OK even when the file could not be read; the outcome is in the second
// argument, 0 or -1. Starting it at 7 shows that the method really set it.
int32_t readFile(IZLM_DataFile& reader, const std::filesystem::path& path)
{
    const com::BStr p = path.string();
    int32_t error = 7;
    EXPECT_EQ(reader.intFileRead(&p, &error), S_OK);
    return error;
}

// The call succeeds for every attribute asked here, so whether there is a value shows in the
// variant: empty before a file is read, VT_ERROR for a missing picture.
com::Variant attribute(IZLM_DataFile& reader, ZLM_ProfileAttributeType type)
{
    com::Variant v;
    EXPECT_EQ(reader.get_varProfileAttribute(type, &v), S_OK);
    return v;
}

// A value of another type becomes a marker text, so a wrong type shows as a failed comparison and
// not as a null pointer followed.
std::string text(IZLM_DataFile& reader, ZLM_ProfileAttributeType type)
{
    const com::Variant v = attribute(reader, type);
    return v.asBstr() ? *v.asBstr() : std::string("<not a string>");
}

// The start of the operator name the reader makes up: the host name up to its first dot, at most
// 15 characters, then a backslash. "paint-line-computer.local" gives "paint-line-comp\". The user
// name is left to the caller, which tests for a beginning. The zeroed buffer and the length one
// short keep the text terminated.
std::string computerUser()
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string h(host);
    h = h.substr(0, h.find('.')).substr(0, 15);
    return h + "\\";
}

class Reader : public ::testing::Test {
protected:
    // Declared before the reader, so it is destroyed after it: the folder is removed once the
    // reader has let go of its file.
    TempDir dir;
    com::ComPtr<IZLM_DataFile> reader = newReader();

    std::filesystem::path write(const fixture::File& f, const std::string& name = "run.qrv")
    {
        f.write(dir / name);
        return dir / name;
    }
};

}  // namespace

TEST_F(Reader, CreatedByProgIdAndByClassIdWithConstantVersions)
{
    ASSERT_TRUE(reader);
    com::ComPtr<IZLM_DataFile> byId;
    EXPECT_EQ(registry().create(CLSID_ZLM_DataFile, byId), S_OK);
    // Both start at values other than those expected, so an answer that was not written would
    // show.
    int32_t major = 0, minor = 9;
    EXPECT_EQ(reader->intMajorVersionNumber(&major), S_OK);
    EXPECT_EQ(reader->intMinorVersionId(&minor), S_OK);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
}

TEST_F(Reader, FreshObjectAnswersEmpty)
{
    // Before any file is read all attributes are empty, even the counters; after an empty file
    // they are 0 or "" instead.
    for (int t = 0; t <= 17; ++t)
        EXPECT_TRUE(attribute(*reader, ZLM_ProfileAttributeType(t)).isEmpty()) << t;
    com::Variant data;
    EXPECT_EQ(reader->ProbeData(0, &data), S_OK);
    ASSERT_TRUE(data.asArrayR8());
    EXPECT_EQ(data.asArrayR8()->size(), 0u);
    // The table has two columns more than there are readings and one row more than there are
    // probes, so with neither it is still 2 by 1.
    EXPECT_EQ(reader->AllProbeData(&data), S_OK);
    ASSERT_TRUE(data.asArray());
    EXPECT_EQ(data.asArray()->bound(1).count, 2u);
    EXPECT_EQ(data.asArray()->bound(2).count, 1u);
    for (const auto& v : data.asArray()->elements())
        EXPECT_TRUE(v.isEmpty());
    com::BStr link = "x";
    EXPECT_EQ(reader->strGetLinkedFileName(ZLM_LINK_PAINT_TYPE, ZLM_FORMAT_LOGICAL, &link), S_OK);
    EXPECT_EQ(link, "");
}

TEST_F(Reader, NormalProfileAttributes)
{
    ASSERT_EQ(readFile(*reader, write(fixture::normalProfile())), 0);
    EXPECT_EQ(text(*reader, ZLM_USER_NOTES), "Line 3\r\nsecond shift");
    EXPECT_EQ(text(*reader, ZLM_OPERATOR_NAME), "J\xC3\xB6rg");  // code page 1252 made UTF-8
    EXPECT_EQ(text(*reader, ZLM_LOGGER_SERIAL_ID), "10234");
    EXPECT_EQ(text(*reader, ZLM_LOGGER_TYPE), "Pyrox 2");
    EXPECT_EQ(text(*reader, ZLM_LOGGER_FIRMWARE_VERSION), "");
    EXPECT_EQ(text(*reader, ZLM_LOGGER_BATCH_ID), "17");
    // Dates are plain doubles, never VT_DATE.
    const com::Variant start = attribute(*reader, ZLM_START_RUN_DATE_TIME);
    // The type is checked before the value is followed, because asR8 is a pointer.
    ASSERT_EQ(start.type(), com::VT_R8);
    EXPECT_DOUBLE_EQ(*start.asR8(), fixture::kStartRun);
    EXPECT_DOUBLE_EQ(*attribute(*reader, ZLM_DOWNLOAD_DATE_TIME).asR8(), fixture::kDownload);
    const std::pair<ZLM_ProfileAttributeType, int32_t> counters[] = {
        {ZLM_NUMBER_OF_PROBES, 2}, {ZLM_NUMBER_OF_READINGS, 4}, {ZLM_METHOD_OF_FILE_CREATION, 1},
        {ZLM_OVEN_START_OFFSET, 0}, {ZLM_AUTOGENERATE_RESULTS_FROM_PAINT_TYPE, 0}};
    for (const auto& [type, value] : counters) {
        const com::Variant v = attribute(*reader, type);
        ASSERT_TRUE(v.asI4()) << type;
        EXPECT_EQ(*v.asI4(), value) << type;
    }
    // 2,500 ms as seconds in a 4-byte real.
    const com::Variant rate = attribute(*reader, ZLM_SAMPLE_RATE);
    ASSERT_EQ(rate.type(), com::VT_R4);
    EXPECT_FLOAT_EQ(*rate.asR4(), 2.5f);
}

TEST_F(Reader, ProbesAnswerFromTheProfilesOwnLayout)
{
    // The layout link is a library path: it is never opened, the profile's
    // own blocks answer.
    ASSERT_EQ(readFile(*reader, write(fixture::normalProfile())), 0);
    com::BStr name;
    reader->get_strProbeName(1, &name);
    EXPECT_EQ(name, "T2");
    // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a value left unwritten would be
    // noticed.
    com::VARIANT_BOOL air = 5, enabled = 5;
    reader->get_bIsAirProbe(0, &air);
    EXPECT_EQ(air, com::VARIANT_TRUE);
    reader->get_bIsAirProbe(1, &air);
    EXPECT_EQ(air, com::VARIANT_FALSE);
    reader->get_bProbeEnabled(0, &enabled);
    EXPECT_EQ(enabled, com::VARIANT_TRUE);  // stored inverted: 0 is enabled
    reader->get_bProbeEnabled(1, &enabled);
    EXPECT_EQ(enabled, com::VARIANT_FALSE);
    int32_t colour = 9;
    reader->get_lProbeColor(1, &colour);
    EXPECT_EQ(colour, 0x123456);
    reader->get_lProbeColor(0, &colour);
    EXPECT_EQ(colour, 0) << "an unset colour is black in the reader, whatever the settings";

    // Puts change the document in memory only.
    reader->put_strProbeName(0, "Air");
    reader->put_lProbeColor(0, 0x00FF00);
    reader->put_bProbeEnabled(0, com::VARIANT_FALSE);
    reader->get_strProbeName(0, &name);
    reader->get_lProbeColor(0, &colour);
    reader->get_bProbeEnabled(0, &enabled);
    EXPECT_EQ(name, "Air");
    EXPECT_EQ(colour, 0x00FF00);
    EXPECT_EQ(enabled, com::VARIANT_FALSE);
    // The fixture is built a second time and compared byte for byte with the file, after the puts
    // have shown their effect in memory.
    const auto bytes = fixture::normalProfile().bytes();
    std::ifstream in(dir / "run.qrv", std::ios::binary);
    const std::vector<uint8_t> onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, bytes) << "the reader never writes";

    // Probe numbers outside the profile leave the caller's value alone.
    name = "untouched";
    // One past the last probe and one before the first: the valid numbers of this profile are 0
    // and 1.
    reader->get_strProbeName(2, &name);
    reader->get_strProbeName(-1, &name);
    EXPECT_EQ(name, "untouched");
}

TEST_F(Reader, MissingProbeNamesAreNumberedInEnglishSkippingSpecialChannels)
{
    fixture::File f;
    // The three numbers are probes, readings and milliseconds between readings.
    f.longs(17, 1, {3, 1, 1000});
    f.text(10, 4, "Panel.ply");
    f.shorts(6, 16, {1, 0, 0});  // probe 0 is a special channel
    ASSERT_EQ(readFile(*reader, write(f)), 0);
    com::BStr name;
    // The numbers count ordinary channels: probe 0 is passed over, so probe 1 is #1 and probe 2 is
    // #2. Asking for the later one first shows that the number does not depend on the order of the
    // calls.
    reader->get_strProbeName(2, &name);
    EXPECT_EQ(name, "Probe #2");
    reader->get_strProbeName(1, &name);
    EXPECT_EQ(name, "Probe #1");
}

TEST_F(Reader, ProbeDataGivesCelsiusAndZeroForEverythingElse)
{
    ASSERT_EQ(readFile(*reader, write(fixture::normalProfile())), 0);
    com::Variant data;
    ASSERT_EQ(reader->ProbeData(0, &data), S_OK);
    ASSERT_EQ(data.type(), com::VT_ARRAY | com::VT_R8);
    // A reference into the array held by data, so it is good just as long as data is neither
    // changed nor destroyed.
    const auto& v = data.asArrayR8()->elements();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0], 20.0, 1e-9);
    EXPECT_NEAR(v[1], 180.04, 1e-9);
    // A reading that is no temperature keeps its place as 0.0, so that index times interval still
    // gives the time of each later reading.
    EXPECT_EQ(v[2], 0.0) << "sensor fault";
    EXPECT_EQ(v[3], 0.0) << "humidity reading";
}

TEST_F(Reader, AllProbeDataLayout)
{
    fixture::File f;
    // Three probes with four readings, one a minute.
    f.longs(17, 1, {3, 4, 60000});
    f.text(10, 4, "Panel.ply");
    f.text(7, 0, "A");
    f.text(7, 1, "B");
    f.text(7, 2, "C");
    f.date(6, 39514.5);
    for (int16_t p = 0; p < 3; ++p)
        f.readings(p, {fixture::temperature(p), fixture::temperature(p + 10), fixture::temperature(p + 20),
                       fixture::temperature(p + 30)});
    ASSERT_EQ(readFile(*reader, write(f)), 0);
    com::Variant all;
    ASSERT_EQ(reader->AllProbeData(&all), S_OK);
    const com::VariantArray* a = all.asArray();
    ASSERT_TRUE(a);
    // Indexes are column first, then row, both from 1. Column 1 holds the names and row 1 the
    // times, with an empty corner where they meet. Four readings and the two outer columns make 6,
    // three probes and the heading make 4.
    EXPECT_EQ(a->bound(1).count, 6u);
    EXPECT_EQ(a->bound(1).lowerBound, 1);
    EXPECT_EQ(a->bound(2).count, 4u);
    EXPECT_TRUE(a->at(1, 1)->isEmpty());
    for (int c = 2; c <= 5; ++c) {
        // The headings are day numbers written as text, and a minute is 1/1440 of a day. Column 2,
        // the first reading, is headed 39514.5 + 1/1440, about 39514.50069, one interval after the
        // start and not the start itself.
        const com::BStr* header = a->at(c, 1)->asBstr();
        ASSERT_TRUE(header) << c;
        // Column c is headed by c - 1 minutes after the start.
        EXPECT_NEAR(std::stod(*header), 39514.5 + (c - 1) / 1440.0, 1e-9) << *header;
    }
    // The last column stays empty in every row, the heading included.
    for (int r = 1; r <= 4; ++r)
        EXPECT_TRUE(a->at(6, r)->isEmpty()) << r;
    const char* names[] = {"A", "B", "C"};
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(*a->at(1, p + 2)->asBstr(), names[p]);
        // Probe 1 at sample 3 is in column 5, row 3, and holds 1 + 30 = 31.
        for (int s = 0; s < 4; ++s)
            EXPECT_NEAR(*a->at(s + 2, p + 2)->asR8(), p + 10.0 * s, 1e-9);
    }
}

TEST_F(Reader, LogicalLinkNames)
{
    // A library link loses its "$3$" and its extension, while a path without that prefix stays
    // whole, extension included. "$3" is too short to be the full prefix and gives nothing. In
    // ".hidden" the dot begins the name and does not start an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"$3$Paints\\Blue.prd", "Paints\\Blue"}, {"$3$Blue", "Blue"}, {"C:\\Lib\\Blue.prd", "C:\\Lib\\Blue.prd"},
        {"$3", ""},  {"$3$.hidden", ".hidden"}, {"", ""}};
    for (const auto& [stored, logical] : cases)
        EXPECT_EQ(LogicalLinkName(stored), logical) << stored;
    ASSERT_EQ(readFile(*reader, write(fixture::normalProfile())), 0);
    com::BStr name;
    reader->strGetLinkedFileName(ZLM_LINK_PAINT_TYPE, ZLM_FORMAT_LOGICAL, &name);
    EXPECT_EQ(name, "Paints\\Blue");
    reader->strGetLinkedFileName(ZLM_LINK_PAINT_TYPE, ZLM_FORMAT_NAITIVE, &name);
    EXPECT_EQ(name, "$3$Paints\\Blue.prd");
    // An unknown kind of link clears the name left from the call before, unlike a probe number out
    // of range, which leaves it alone.
    reader->strGetLinkedFileName(ZLM_FileLinks(7), ZLM_FORMAT_LOGICAL, &name);
    EXPECT_EQ(name, "");
}

TEST_F(Reader, PreviewImagesAreBitmapHandlesTheCallerOwns)
{
    ASSERT_EQ(readFile(*reader, write(fixture::normalProfile())), 0);
    // Handles are counted for the whole process, so the test compares with the count at its start
    // and not with zero.
    const size_t before = com::LiveBitmapHandles();
    const com::Variant a = attribute(*reader, ZLM_2D_GRAPH_IMAGE);
    const com::Variant b = attribute(*reader, ZLM_2D_GRAPH_IMAGE);
    ASSERT_TRUE(a.asI4() && b.asI4());
    EXPECT_NE(*a.asI4(), *b.asI4()) << "asking twice gives two handles";
    com::Bitmap bitmap;
    ASSERT_TRUE(com::GetBitmapOfHandle(*a.asI4(), bitmap));
    EXPECT_EQ(bitmap.width, 100);
    EXPECT_EQ(bitmap.height, 50);
    EXPECT_EQ(bitmap.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(bitmap.pixel(99, 49), 0xFF0000FFu);
    // Each answer made a bitmap of its own, so each has to be deleted by the caller; the count
    // returning to its start shows that the reader keeps none.
    EXPECT_TRUE(com::DeleteBitmapHandle(*a.asI4()));
    EXPECT_TRUE(com::DeleteBitmapHandle(*b.asI4()));
    EXPECT_EQ(com::LiveBitmapHandles(), before);
    // Missing previews are errors.
    for (auto t : {ZLM_TIME_ABOVE_GRAPH_IMAGE, ZLM_GRAPH_CURE_GRAPH_IMAGE, ZLM_3D_GRAPH_IMAGE})
        EXPECT_EQ(attribute(*reader, t).type(), com::VT_ERROR) << t;
}

TEST_F(Reader, PreviewBlocksThatAreNoPictures)
{
    const auto bmp = fixture::bitmapFile(4, 2, [](int, int) { return 0x00FF00u; });
    // Five bytes are missing from the end, so the header is whole but promises more rows than
    // follow.
    fixture::Bytes cut(bmp.begin(), bmp.end() - 5);
    fixture::Bytes big = fixture::bitmapFile(160, 140, [](int, int) { return 0u; });  // over 64 KiB
    ASSERT_GE(big.size(), 65536u);
    fixture::File f;
    // A profile without probes or readings is enough here, since the pictures do not depend on
    // them.
    f.longs(17, 1, {0, 0, 1000});
    f.raw(24, 0, {'G', 'I', 'F', '8', '9', 'a', 0, 0});  // no bitmap file image
    f.raw(24, 1, {});                                    // empty
    f.raw(24, 2, big);
    f.raw(24, 3, cut);                                   // rows cut short
    ASSERT_EQ(readFile(*reader, write(f)), 0);
    // Two kinds of refusal: foreign data gives an integer that is 0, while an empty, too large or
    // cut block gives VT_ERROR. A caller has to check the type and then that the handle is not 0.
    const com::Variant other = attribute(*reader, ZLM_2D_GRAPH_IMAGE);
    ASSERT_TRUE(other.asI4());
    EXPECT_EQ(*other.asI4(), 0) << "a block without \"BM\" gives handle 0";
    EXPECT_EQ(attribute(*reader, ZLM_TIME_ABOVE_GRAPH_IMAGE).type(), com::VT_ERROR);
    EXPECT_EQ(attribute(*reader, ZLM_GRAPH_CURE_GRAPH_IMAGE).type(), com::VT_ERROR);
    EXPECT_EQ(attribute(*reader, ZLM_3D_GRAPH_IMAGE).type(), com::VT_ERROR);
}

TEST_F(Reader, EmptyFileIsAnEmptyProfile)
{
    write(fixture::File(), "empty.qrv");
    // A file with no blocks at all is readable, and each missing block reads as its empty value.
    ASSERT_EQ(readFile(*reader, dir / "empty.qrv"), 0);
    EXPECT_EQ(text(*reader, ZLM_USER_NOTES), "");
    // rfind with position 0 tests whether the text begins with the prefix. The rest is the user's
    // name, which differs between machines.
    EXPECT_EQ(text(*reader, ZLM_OPERATOR_NAME).rfind(computerUser(), 0), 0u)
        << "an empty operator is the computer and user name: " << text(*reader, ZLM_OPERATOR_NAME);
    EXPECT_EQ(*attribute(*reader, ZLM_NUMBER_OF_PROBES).asI4(), 0);
    EXPECT_EQ(*attribute(*reader, ZLM_START_RUN_DATE_TIME).asR8(), 0.0);
    EXPECT_EQ(attribute(*reader, ZLM_2D_GRAPH_IMAGE).type(), com::VT_ERROR);
}

TEST_F(Reader, DamagedFilesAreNotRead)
{
    const auto good = fixture::normalProfile().bytes();
    // A block header is 18 bytes, so 10 cannot hold one. The second case ends three bytes early,
    // and the third claims almost 4 GiB with nothing behind its header.
    const std::vector<std::pair<std::string, fixture::Bytes>> cases = {
        {"header cut short", fixture::Bytes(good.begin(), good.begin() + 10)},
        {"payload past the end", fixture::Bytes(good.begin(), good.end() - 3)},
        {"huge declared payload", [] {
             fixture::Bytes b;
             fixture::put32(b, 0xFFFFFFF0u);
             b.resize(18, 0);
             return b;
         }()},
    };
    for (const auto& [what, bytes] : cases) {
        // A new reader for each case, because one that has already read a file keeps its old
        // answers after a failure.
        auto r = newReader();
        // The stream is a temporary, closed at the end of the statement, so the bytes are on the
        // disk before the file is read.
        std::ofstream(dir / "bad.qrv", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        EXPECT_EQ(readFile(*r, dir / "bad.qrv"), -1) << what;
        // A failed first read leaves the object as new, with nothing taken over from the part that
        // could be read.
        EXPECT_TRUE(attribute(*r, ZLM_USER_NOTES).isEmpty()) << what;
        com::BStr name = "untouched";
        r->get_strProbeName(0, &name);
        EXPECT_EQ(name, "untouched") << what;
    }
}

TEST_F(Reader, AnotherDocumentTypeIsReadAsAProfile)
{
    fixture::File setup;  // an oven set-up: name and line speed
    setup.text(4, 0, "Line 3");
    // These blocks are not the ones the profile answers come from, so the file is read without
    // complaint and those answers are 0 or empty.
    setup.longs(4, 4, {360000});
    ASSERT_EQ(readFile(*reader, write(setup, "line.ost")), 0);
    EXPECT_EQ(*attribute(*reader, ZLM_NUMBER_OF_PROBES).asI4(), 0);
    EXPECT_EQ(text(*reader, ZLM_LOGGER_SERIAL_ID), "");
}

TEST_F(Reader, OnlyRegularFilesAreOpenedAndAFailedOpenKeepsTheDocument)
{
    // This good read comes first so that there is a document for the failures below to leave in
    // place.
    ASSERT_EQ(readFile(*reader, write(fixture::normalProfile())), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.qrv").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.qrv");
    EXPECT_EQ(readFile(*reader, dir / "pipe.qrv"), -1) << "a pipe is never opened (it would block)";
    EXPECT_EQ(readFile(*reader, dir / "folder.qrv"), -1);
    EXPECT_EQ(readFile(*reader, dir / "missing.qrv"), -1);
    // A device that never ends: reading it to its end would not finish.
    EXPECT_EQ(readFile(*reader, "/dev/zero"), -1);
    int32_t error = 0;
    // A null path is reported like any unreadable file, through the error number and with S_OK.
    EXPECT_EQ(reader->intFileRead(nullptr, &error), S_OK);
    EXPECT_EQ(error, -1);
    EXPECT_EQ(text(*reader, ZLM_LOGGER_SERIAL_ID), "10234") << "the first file's answers stand";
}

// Long readings are read only when asked for, and then from the file that
// was read: a file replaced since gives nothing of its own; a file cut short
// since is refused, never read past its end; a readings block longer than
// the file makes the file unreadable at once.
TEST_F(Reader, LongReadingsAskedForLaterAreThoseOfTheFileRead)
{
    constexpr int kSamples = 40000;  // 160,000 bytes a probe
    // Builds two probes whose sample s reads base + p + s % 100. The base tells one file's
    // readings from another's, and the repeating ramp gives neighbouring samples different values.
    auto longProfile = [&](double base, int samples) {
        fixture::File f;
        f.longs(17, 1, {2, samples, 1000});
        f.text(21, 2, "10234");
        for (int16_t p = 0; p < 2; ++p) {
            std::vector<uint32_t> words(static_cast<size_t>(samples));
            for (int s = 0; s < samples; ++s)
                words[size_t(s)] = fixture::temperature(base + p + (s % 100));
            f.readings(p, words);
        }
        return f;
    };
    const auto path = write(longProfile(20, kSamples));
    ASSERT_EQ(readFile(*reader, path), 0);
    longProfile(500, kSamples).write(dir / "other.qrv");
    // A rename puts another file under the name, while one already open remains the old one. The
    // reader can therefore give the old readings as long as it keeps hold of the file it read.
    std::filesystem::rename(dir / "other.qrv", path);  // as a save replaces a file
    com::Variant data;
    ASSERT_EQ(reader->ProbeData(1, &data), S_OK);
    ASSERT_TRUE(data.asArrayR8());
    const auto& v = data.asArrayR8()->elements();
    ASSERT_EQ(v.size(), size_t(kSamples));
    // 20 + 1 + 0 = 21; the replacement would give 501. The last sample is number 39,999, so it
    // reads 21 + 99 = 120.
    EXPECT_NEAR(v[0], 21.0, 1e-9);
    EXPECT_NEAR(v[kSamples - 1], 21.0 + (kSamples - 1) % 100, 1e-9);
    com::Variant all;
    ASSERT_EQ(reader->AllProbeData(&all), S_OK);
    ASSERT_TRUE(all.asArray());
    // Column 3 is the second reading and row 2 the first probe: 20 + 0 + 1 = 21.
    EXPECT_NEAR(*all.asArray()->at(3, 2)->asR8(), 21.0, 1e-9);

    // Opens the replacement, as that is now under the path.
    auto cutReader = newReader();
    ASSERT_EQ(readFile(*cutReader, path), 0);
    // Unlike the rename, this changes the very file the reader has open, so its length at the time
    // of asking matters and not just the length seen at the first read.
    ASSERT_EQ(::truncate(path.c_str(), 1000), 0);  // another program cuts it short
    EXPECT_EQ(cutReader->ProbeData(0, &data), E_FAIL);
    // The array of the earlier call is cleared, so old readings cannot be taken for an answer.
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(cutReader->AllProbeData(&all), E_FAIL);
    EXPECT_EQ(text(*cutReader, ZLM_LOGGER_SERIAL_ID), "10234") << "what was read before stands";

    auto bytes = longProfile(20, kSamples).bytes();
    // Three bytes off the end leave the last readings block longer than the file. Its length is
    // checked at the first read, although its contents would be fetched later.
    bytes.resize(bytes.size() - 3);
    std::ofstream(dir / "cut.qrv", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    auto r = newReader();
    EXPECT_EQ(readFile(*r, dir / "cut.qrv"), -1) << "readings past the end of the file";
}
