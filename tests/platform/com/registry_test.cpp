// The class registry: class files, creation by ProgID and class id, and the
// statuses of everything that can be missing.
#include "platform/com/classregistry.h"
#include "tests/platform/com/testinterfaces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace qrv;
using namespace qrv::com;
using namespace qrv::comtest;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qrv-com-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::copy_file(QRV_COM_TEST_MODULE, dir_ / "counter.so");
        fs::copy_file(QRV_COM_NOFACTORY_MODULE, dir_ / "nofactory.so");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir_ / name) << text;
    }
    std::string counterClass(const std::string& extra = "") const
    {
        return "# the counter\n[" + CLSID_Counter.toString() +
               "]\r\nDescription=Counter Class\nProgID = QrvTest.Counter.2\n"
               "VersionIndependentProgID=QrvTest.Counter\nModule=counter.so\nThreadingModel=Apartment\n" +
               extra;
    }

    fs::path dir_;
};

TEST_F(RegistryTest, ReadsClassFilesAndFindsClassesByIdAndProgId)
{
    write("counter.classes", counterClass());
    write("notes.txt", "[" + CLSID_Unserved.toString() + "]\nModule=counter.so\n");  // not a class file
    ClassRegistry reg(dir_);
    EXPECT_TRUE(reg.problems().empty());
    ASSERT_EQ(reg.classes().size(), 1u);
    auto e = reg.findClass(CLSID_Counter);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->description, "Counter Class");
    EXPECT_EQ(e->progId, "QrvTest.Counter.2");
    EXPECT_EQ(e->module, "counter.so");
    EXPECT_EQ(e->factory, "QrvCreateObject");
    EXPECT_EQ(e->threadingModel, "Apartment");
    for (const char* name : {"QrvTest.Counter", "qrvtest.counter.2", "QRVTEST.COUNTER"}) {
        CLSID id;
        EXPECT_EQ(reg.classIdFrom(name, id), S_OK) << name;
        EXPECT_EQ(id, CLSID_Counter);
    }
    CLSID id;
    EXPECT_EQ(reg.classIdFrom("QrvTest.Counter.1", id), CO_E_CLASSSTRING);
    EXPECT_EQ(reg.classIdFrom("{bad}", id), CO_E_CLASSSTRING);
    EXPECT_FALSE(reg.findClass(CLSID_Unserved));
}

TEST_F(RegistryTest, CreatesObjectsAndKeepsTheModuleWhileTheyLive)
{
    write("counter.classes", counterClass());
    ClassRegistry reg(dir_);
    ComPtr<ICounter> counter;
    std::string why;
    ASSERT_EQ(reg.create("QrvTest.Counter", counter, &why), S_OK) << why;
    int32_t total = 0;
    EXPECT_EQ(counter->Add(5, &total), S_OK);
    ComPtr<ICounter2> second;
    ASSERT_EQ(reg.create(CLSID_Counter, second), S_OK);
    EXPECT_EQ(second->Add(2, &total), S_OK);
    EXPECT_EQ(total, 2);  // a new object
    ComPtr<INamed> named;
    ASSERT_EQ(second.as(named), S_OK);
    BStr name;
    EXPECT_EQ(named->Name(&name), S_OK);
    EXPECT_EQ(name, std::string("count\0er", 8));

    const size_t loaded = loadedModuleCount();
    EXPECT_GE(loaded, 1u);
    EXPECT_EQ(freeUnusedModules(), 0u);  // objects alive
    EXPECT_EQ(counter->Add(1, &total), S_OK);
    EXPECT_EQ(total, 6);
    counter.reset();
    second.reset();
    named.reset();
    EXPECT_EQ(freeUnusedModules(), 1u);
    EXPECT_EQ(loadedModuleCount(), loaded - 1);
    // Loaded again on demand.
    ASSERT_EQ(reg.create("QrvTest.Counter", counter), S_OK);
    EXPECT_EQ(counter->Add(3, &total), S_OK);
    EXPECT_EQ(total, 3);
}

TEST_F(RegistryTest, EveryMissingPieceGivesItsOwnStatus)
{
    const CLSID missingModule = Guid::parse("{8E1A7C52-3B0D-4F6E-9A21-5C4D3E2F1A20}");
    const CLSID noFactory = Guid::parse("{8E1A7C52-3B0D-4F6E-9A21-5C4D3E2F1A21}");
    const CLSID wrongFactory = Guid::parse("{8E1A7C52-3B0D-4F6E-9A21-5C4D3E2F1A22}");
    const CLSID notAModule = Guid::parse("{8E1A7C52-3B0D-4F6E-9A21-5C4D3E2F1A23}");
    write("notamodule.so", "this is text, not a shared library");
    write("broken.classes", "[" + missingModule.toString() + "]\nModule=gone.so\n" + "[" + noFactory.toString() +
                                "]\nModule=nofactory.so\n" + "[" + wrongFactory.toString() +
                                "]\nModule=counter.so\nFactory=NoSuchSymbol\n" + "[" + notAModule.toString() +
                                "]\nModule=notamodule.so\n" + "[" + CLSID_Unserved.toString() +
                                "]\nModule=counter.so\n");
    ClassRegistry reg(dir_);
    struct Case {
        CLSID id;
        HRESULT status;
        const char* says;
    } const cases[] = {
        {missingModule, COM_E_MODULE_NOT_FOUND, "missing"},
        {noFactory, COM_E_PROC_NOT_FOUND, "QrvCreateObject"},
        {wrongFactory, COM_E_PROC_NOT_FOUND, "NoSuchSymbol"},
        {notAModule, COM_E_MODULE_NOT_FOUND, "does not load"},
        {CLSID_Unserved, CLASS_E_CLASSNOTAVAILABLE, "refused"},
        {Guid::parse("{8E1A7C52-3B0D-4F6E-9A21-5C4D3E2F1A99}"), REGDB_E_CLASSNOTREG, "not registered"},
    };
    for (const auto& c : cases) {
        void* object = reinterpret_cast<void*>(1);
        std::string why;
        EXPECT_EQ(reg.createInstance(c.id, ICounter::iid, &object, &why), c.status) << c.id.toString();
        EXPECT_EQ(object, nullptr);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    ComPtr<ICounter> p;
    EXPECT_EQ(reg.create("No.Such.Class", p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(reg.createInstance(CLSID_Counter, ICounter::iid, nullptr), E_POINTER);
}

TEST_F(RegistryTest, AnotherFactorySymbolAndAWrongInterface)
{
    write("counter.classes", counterClass("Factory=OtherFactory\n"));
    ClassRegistry reg(dir_);
    ComPtr<ICounter> counter;
    EXPECT_EQ(reg.create(CLSID_Counter, counter), S_OK);
    void* object = nullptr;
    EXPECT_EQ(reg.createInstance(CLSID_Counter, Guid::parse("{8E1A7C52-3B0D-4F6E-9A21-5C4D3E2F1AFF}"), &object),
              E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

TEST_F(RegistryTest, ModulesOutsideTheFolderAreNeverNamed)
{
    const std::string outside = std::string(QRV_COM_TEST_MODULE);
    write("escape.classes", "[" + CLSID_Counter.toString() + "]\nModule=" + outside + "\n[" +
                                CLSID_Unserved.toString() + "]\nModule=../counter.so\n");
    ClassRegistry reg(dir_);
    EXPECT_TRUE(reg.classes().empty());
    EXPECT_EQ(reg.problems().size(), 2u);
    ComPtr<ICounter> p;
    EXPECT_EQ(reg.create(CLSID_Counter, p), REGDB_E_CLASSNOTREG);
}

TEST_F(RegistryTest, DamagedLinesAndClashesAreReportedAndSkipped)
{
    write("a.classes", counterClass() + "Colour=blue\nno equals sign\n[not a guid]\nModule=x.so\n");
    write("b.classes", "[" + CLSID_Counter.toString() + "]\nModule=counter.so\n[" + CLSID_Unserved.toString() +
                           "]\nProgID=qrvtest.counter\nModule=counter.so\n");
    ClassRegistry reg(dir_);
    EXPECT_EQ(reg.classes().size(), 1u);  // the first file wins both clashes
    const auto problems = reg.problems();
    ASSERT_EQ(problems.size(), 5u);
    EXPECT_NE(problems[0].find("unknown key Colour"), std::string::npos);
    EXPECT_NE(problems[1].find("not understood"), std::string::npos);
    EXPECT_NE(problems[2].find("no class id"), std::string::npos);
    EXPECT_NE(problems[3].find("registered already"), std::string::npos);
    EXPECT_NE(problems[4].find("ProgID qrvtest.counter"), std::string::npos);
}

TEST_F(RegistryTest, ProcessRegistryReadsTheProgramFolderUnlessCodeChoosesAnother)
{
    EXPECT_EQ(ClassRegistry::programFolder(), fs::path(QRV_BIN_DIR));
    EXPECT_EQ(currentRegistry().folder(), fs::path(QRV_BIN_DIR));
    write("counter.classes", counterClass());
    ComPtr<ICounter> p;
    EXPECT_EQ(createInstance("QrvTest.Counter", p), REGDB_E_CLASSNOTREG);
    useClassFolder(dir_);
    EXPECT_EQ(createInstance("QrvTest.Counter", p), S_OK);
    useClassFolder({});
    EXPECT_EQ(currentRegistry().folder(), fs::path(QRV_BIN_DIR));
}

}  // namespace
