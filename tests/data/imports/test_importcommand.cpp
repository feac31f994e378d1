// The import command's body: one file of any supported format into a new
// profile file, and the name it proposes.
#include "data/documenttype.h"
#include "data/importcommand.h"
#include "tests/data/imports/importtest.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace importtest;
using qrv::EncodeTemperature;
using qrv::ImportOutcome;
using qrv::ImportRequest;
using qrv::ReadingWord;

namespace {

const std::string kBatch = "SensorNr=1\r\nLoggings=2\r\nLogInterval=1\r\nSensor1=Top\r\n[BeginData]\r\n640\r\n320\r\n";
const std::string kRunHeader =
    "Run name\tOven 3 [2]\r\nRecord interval\t00:00:05\r\nChannel\tx\tA\r\n"
    "Number of Analogue channels\t1\r\nNumber of readings\t1\r\n";
const std::string kRunReadings = "t\tInterval reading\t55\r\n";

class ImportCommandTest : public librarytest::LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        source = dir / "source";
        target = dir / "target";
        std::filesystem::create_directories(source);
        std::filesystem::create_directories(target);
    }
    ImportRequest request(const std::string& file, const std::string& name)
    {
        ImportRequest r;
        r.sourcePath = (source / file).string();
        r.targetFolder = target.string() + "/";
        r.fileName = name;
        return r;
    }
    ImportOutcome run(const ImportRequest& r)
    {
        std::string written, reason;
        return qrv::ImportFileToProfile(r, written, reason);
    }
    // A template with one result column and a script, linking nothing.
    std::string makeTemplate()
    {
        const std::string path = (library(4) / "t.tem").string();
        CTemplateDocument t;
        t.InitNew(kDocTemplate, path, 0, 0, 0);
        CResultColumn column;
        column.SetKind(0);
        t.SetResultColumn(0, 0, column, "Max");
        t.SetOption(4, 1);
        t.SetScriptText(0, "x = 1");
        EXPECT_TRUE(t.SaveAs(path));
        return path;
    }
    size_t fileCount() const
    {
        return size_t(std::distance(std::filesystem::directory_iterator(target), std::filesystem::directory_iterator()));
    }

    std::filesystem::path source, target;
};

}  // namespace

TEST_F(ImportCommandTest, ProposedNames)
{
    writeFile(source / "a.#00", kRunHeader);
    writeFile(source / "b.#00", "Record interval\t00:00:05\r\n");
    writeFile(source / "c.#00", "Run name\t../../etc/passwd\r\n");
    writeFile(source / "d.csv", "x");
    EXPECT_EQ(qrv::ProposeImportFileName((source / "a.#00").string()), "Oven 3.qrv");
    EXPECT_EQ(qrv::ProposeImportFileName((source / "b.#00").string()), "b.qrv");
    EXPECT_EQ(qrv::ProposeImportFileName((source / "c.#00").string()), "_.._etc_passwd.qrv");
    EXPECT_EQ(qrv::ProposeImportFileName((source / "d.csv").string()), "d.qrv");
    EXPECT_EQ(qrv::ProposeImportFileName((source / "e.QRV").string()), "e.qrv");
    EXPECT_EQ(qrv::ProposeImportFileName((source / "f.mdm").string()), "f.qrv");
}

TEST_F(ImportCommandTest, BatchAndRunFilesBecomeProfiles)
{
    writeFile(source / "run.bch", kBatch);
    writeFile(source / "r.#00", kRunHeader);
    writeFile(source / "r.#01", kRunReadings);
    EXPECT_EQ(run(request("run.bch", "batch.qrv")), ImportOutcome::Imported);
    EXPECT_EQ(run(request("r.#00", "Oven 3.qrv")), ImportOutcome::Imported);

    CProfileDocument batch;
    ASSERT_TRUE(batch.Open((target / "batch.qrv").string(), kDocProfile));
    EXPECT_EQ(readings(batch, 0), (std::vector<ReadingWord>{EncodeTemperature(200), EncodeTemperature(100)}));
    EXPECT_EQ(probeName(batch, 0), "Top");
    CProfileDocument runProfile;
    ASSERT_TRUE(runProfile.Open((target / "Oven 3.qrv").string(), kDocProfile));
    EXPECT_EQ(readings(runProfile, 0), (std::vector<ReadingWord>{EncodeTemperature(55)}));
    EXPECT_EQ(runProfile.GetSampleInterval(), 5000);
}

TEST_F(ImportCommandTest, UnreadableSourcesWriteNothing)
{
    writeFile(source / "junk.bch", std::string("\0\1\2\3", 4));
    writeFile(source / "lone.#00", kRunHeader);  // no readings file
    writeFile(source / "broken.qrv", std::string("\x05\x00\x00", 3));
    writeFile(source / "empty.csv", ":version=2\r\n:number of channels=2\r\n");
    for (const char* file : {"junk.bch", "missing.bch", "lone.#00", "broken.qrv", "empty.csv", "missing.csv"})
        EXPECT_EQ(run(request(file, "out.qrv")), ImportOutcome::SourceFailed) << file;
    EXPECT_EQ(fileCount(), 0u);
}

TEST_F(ImportCommandTest, AnExistingProfileIsReplacedOnlyWhenAsked)
{
    writeFile(source / "run.bch", kBatch);
    writeFile(target / "batch.qrv", "keep");
    ImportRequest r = request("run.bch", "batch.qrv");
    EXPECT_EQ(run(r), ImportOutcome::TargetExists);
    EXPECT_EQ(std::filesystem::file_size(target / "batch.qrv"), 4u);
    r.replaceExisting = true;
    EXPECT_EQ(run(r), ImportOutcome::Imported);
    CProfileDocument profile;
    ASSERT_TRUE(profile.Open((target / "batch.qrv").string(), kDocProfile));
    EXPECT_EQ(profile.GetSampleCount(), 2);
}

TEST_F(ImportCommandTest, NamesStayInsideTheTargetFolder)
{
    writeFile(source / "run.bch", kBatch);
    std::string written, reason;
    EXPECT_EQ(qrv::ImportFileToProfile(request("run.bch", "../escaped.qrv"), written, reason), ImportOutcome::Imported);
    EXPECT_EQ(std::filesystem::path(written).parent_path(), std::filesystem::path(target.string() + "/").parent_path());
    EXPECT_FALSE(std::filesystem::exists(dir / "escaped.qrv"));
    EXPECT_EQ(fileCount(), 1u);
}

TEST_F(ImportCommandTest, AFailedSaveIsAFailure)
{
    writeFile(source / "run.bch", kBatch);
    writeFile(dir / "plain", "x");
    ImportRequest r = request("run.bch", "batch.qrv");
    r.targetFolder = (dir / "plain").string() + "/";
    EXPECT_EQ(run(r), ImportOutcome::SaveFailed);
}

TEST_F(ImportCommandTest, ProfilesAreCopiedAndTakeTheTemplatesColumnsAndScripts)
{
    writeFile(source / "run.bch", kBatch);
    ImportRequest first = request("run.bch", "orig.qrv");
    first.targetFolder = source.string();
    ASSERT_EQ(run(first), ImportOutcome::Imported);

    ImportRequest r = request("orig.qrv", "copy.qrv");
    r.templatePath = makeTemplate();
    ASSERT_EQ(run(r), ImportOutcome::Imported);
    CProfileDocument copy;
    ASSERT_TRUE(copy.Open((target / "copy.qrv").string(), kDocProfile));
    EXPECT_EQ(readings(copy, 0), (std::vector<ReadingWord>{EncodeTemperature(200), EncodeTemperature(100)}));
    EXPECT_GE(copy.GetOption(4), 1);
    CResultColumn column;
    std::string title;
    copy.GetResultColumn(0, 0, column, title);
    EXPECT_EQ(title, "Max");
    std::string script;
    copy.GetScriptText(0, script);
    EXPECT_EQ(script, "x = 1");
}

TEST_F(ImportCommandTest, MdmFilesGiveTheTemplateOnly)
{
    ImportRequest r = request("anything.mdm", "m.qrv");
    r.templatePath = makeTemplate();
    ASSERT_EQ(run(r), ImportOutcome::Imported);
    CProfileDocument profile;
    ASSERT_TRUE(profile.Open((target / "m.qrv").string(), kDocProfile));
    EXPECT_EQ(profile.GetSampleCount(), 0);
    std::string script;
    profile.GetScriptText(0, script);
    EXPECT_EQ(script, "x = 1");
}

TEST_F(ImportCommandTest, ExchangeFilesBecomeProfiles)
{
    writeFile(source / "t.csv", ":interval=0:02.00\r\n:number of channels=2\r\n:probe names=\"Left\",Right\r\n"
                                ":number of readings=2\r\n12:00:00,20.5,21.5\r\n12:00:02,22.5,23.5\r\n");
    EXPECT_EQ(qrv::ProposeImportFileName((source / "t.csv").string()), "t.qrv");
    ASSERT_EQ(run(request("t.csv", "t.qrv")), ImportOutcome::Imported);
    CProfileDocument profile;
    ASSERT_TRUE(profile.Open((target / "t.qrv").string(), kDocProfile));
    EXPECT_EQ(profile.GetSampleInterval(), 2000);
    EXPECT_EQ(readings(profile, 1), (std::vector<ReadingWord>{EncodeTemperature(21.5), EncodeTemperature(23.5)}));
    std::string name;
    profile.GetProbeName(0, name);
    EXPECT_EQ(name, "Left");
}

TEST_F(ImportCommandTest, NamesOfDotsKeepTheirExtension)
{
    writeFile(source / "dots.#00", "Run name\t..\r\n");
    writeFile(source / "..csv", "x");
    writeFile(source / "...qrv", "");
    EXPECT_EQ(qrv::ProposeImportFileName((source / "dots.#00").string()), "_.qrv");
    EXPECT_EQ(qrv::ProposeImportFileName((source / "..csv").string()), "_.qrv");
    EXPECT_EQ(qrv::ProposeImportFileName((source / "...qrv").string()), "_.qrv");
}

TEST_F(ImportCommandTest, OnlyRegularFilesAreRead)
{
    // A named pipe with no writer would block any reader for ever.
    ASSERT_EQ(::mkfifo((source / "pipe.csv").c_str(), 0600), 0);
    std::filesystem::create_directory(source / "folder.csv");
    EXPECT_EQ(qrv::ProposeImportFileName((source / "pipe.csv").string()), "pipe.qrv");

    struct Case {
        const char* file;
        const char* reason;
    };
    for (const Case& c : {Case{"pipe.csv", "It is not a regular file."}, Case{"folder.csv", "It is a folder."}}) {
        std::string written, reason;
        EXPECT_EQ(qrv::ImportFileToProfile(request(c.file, "x.qrv"), written, reason), ImportOutcome::SourceFailed)
            << c.file;
        EXPECT_EQ(reason, c.reason);
    }
    EXPECT_EQ(fileCount(), 0u);
}

TEST_F(ImportCommandTest, FilesWithoutRunsAreRefused)
{
    // A header that names no channel; readings files without a reading line,
    // with the count given or to be counted; an empty profile file.
    writeFile(source / "nochannels.#00", "Run name\tx\r\nNumber of readings\t1\r\n");
    writeFile(source / "nochannels.#01", kRunReadings);
    writeFile(source / "counted.#00", "Run name\tx\r\nNumber of Analogue channels\t1\r\n");
    writeFile(source / "counted.#01", "t\tEvent\t1\r\n\r\n");
    writeFile(source / "given.#00", kRunHeader);
    writeFile(source / "given.#01", "this is no reading line at all\r\n");
    writeFile(source / "empty.qrv", "");
    struct Case {
        const char* file;
        const char* reason;
    };
    for (const Case& c : {Case{"nochannels.#00", "The run file names no channels."},
                          Case{"counted.#00", "The file holds no readings."},
                          Case{"given.#00", "The file holds no readings."},
                          Case{"empty.qrv", "The file holds no profile."}}) {
        std::string written, reason;
        EXPECT_EQ(qrv::ImportFileToProfile(request(c.file, "x.qrv"), written, reason), ImportOutcome::SourceFailed)
            << c.file;
        EXPECT_EQ(reason, c.reason) << c.file;
        EXPECT_EQ(fileCount(), 0u) << c.file;
    }
}
