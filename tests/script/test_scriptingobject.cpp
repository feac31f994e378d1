// The scripting object "MyObject": its members and data items read and
// written by scripts on small profile files, the probe arrays with their
// bounds, computed probes, temporary notes and the rules of editor runs.
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/samplereader.h"
#include "data/templatedocument.h"
#include "platform/vbscript/convert.h"
#include "script/scripthost.h"
#include "script/scriptingobject.h"
#include "tests/script/scriptfixture.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

using namespace scriptfixture;
using qrv::script::RunScript;
using qrv::vbs::Value;
using qrv::vbs::VT;

namespace {

class ScriptingObjectTest : public ScriptTest {
protected:
    // Runs a script from the editor; false on a script error.
    bool run(CTemplateDocument& doc, const std::string& text, int context = 1)
    {
        return RunScript(doc, text, context, false);
    }
    // The text of an expression as a script sees it.
    std::string eval(CTemplateDocument& doc, const std::string& expression)
    {
        doc.SetScriptOutput("");
        EXPECT_TRUE(run(doc, "MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = CStr(" + expression + ")"))
            << expression << ": " << doc.GetScriptErrorText();
        return doc.GetScriptOutput();
    }
    std::vector<uint32_t> readings(CProfileDocument& doc, int p)
    {
        CSampleReader reader(doc);
        reader.SelectProbe(p);
        std::vector<uint32_t> w;
        for (int s = 0; s < doc.GetSampleCount(); ++s)
            w.push_back(reader.GetRawReading(s));
        return w;
    }
};

TEST_F(ScriptingObjectTest, StoredScriptSetsDataItemsAndAddsAComputedProbe)
{
    // Probe 4 is the mean of probes 1 and 3; the readings stay in Celsius.
    const std::string script = R"(
Dim a, b, n, k, avg()
a = MyObject.varProbeValues(1)
b = MyObject.varProbeValues(3)
n = MyObject.varDocProperty(ZLM_NUMBER_OF_READINGS)
ReDim avg(n - 1)
For k = 1 To n
  avg(k - 1) = (a(k) + b(k)) / 2
Next
probe = MyObject.intAddProbe(avg, "Mean 1-3")
MyObject.varDocProperty(ZLM_OVEN_START) = 4
MyObject.varDocPropertyEx(ZLM_USER_NOTES, ZLM_USER_NOTES_OPERATOR_NAME) = "Bob"
MyObject.varDocPropertyEx(ZLM_USER_NOTES, 100) = "Customer B"
MyObject.varDocPropertyEx(ZLM_PROBE_COLOR, probe) = RGB(0, 255, 0)
MyObject.varDocPropertyEx(ZLM_PROBE_POSITION_Y, 2) = 777
MyObject.strProbeName(2) = "Middle"
MyObject.varDocPropertyEx(ZLM_TEMPORY_NOTES, 0) = "added " & probe
)";
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec().Probes(3).Samples(10).Script(script)));
    ASSERT_EQ(doc.GetScriptErrorLine(), -1) << doc.GetScriptErrorText();

    EXPECT_EQ(doc.GetProbeCount(), 4);
    EXPECT_TRUE(doc.IsComputedProbe(3));
    EXPECT_FALSE(doc.IsComputedProbe(2));
    const std::vector<uint32_t> mean = readings(doc, 3);
    ASSERT_EQ(mean.size(), 10u);
    for (int s = 0; s < 10; ++s) {
        const double expected = float((float(fixtureTemperature(0, s)) + float(fixtureTemperature(2, s))) / 2);
        EXPECT_EQ(mean[size_t(s)], qrv::EncodeTemperature(expected)) << s;
    }
    std::string text;
    ASSERT_TRUE(doc.GetProbeName(3, text));
    EXPECT_EQ(text, "Mean 1-3");
    ASSERT_TRUE(doc.GetProbeName(1, text));
    EXPECT_EQ(text, "Middle");
    EXPECT_EQ(doc.GetOvenStartSample(), 4);
    doc.GetInfoText(1, text);
    EXPECT_EQ(text, "Bob");
    doc.GetDetailText(0, text);
    EXPECT_EQ(text, "Customer B");
    int flag = 0;
    EXPECT_EQ(doc.GetProbeDocument()->GetProbeColour(3, flag), 0x00FF00u);
    EXPECT_EQ(flag, 1);
    int32_t x = 0, y = 0;
    doc.GetProbeDocument()->GetProbePosition(1, &x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 777);
    // Info text 0 as the views read it: the stored notes, then the script's.
    doc.GetInfoText(0, text);
    EXPECT_EQ(text, "Stored notesadded 4");
}

TEST_F(ScriptingObjectTest, ProbeValuesArrayHasLowerBoundOneAndTheSampleCount)
{
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec().Probes(6).Samples(500)));
    EXPECT_EQ(eval(doc, "VarType(MyObject.varProbeValues(0))"), "0");
    EXPECT_EQ(eval(doc, "VarType(MyObject.varProbeValues(-3))"), "0");
    EXPECT_EQ(eval(doc, "VarType(MyObject.varProbeValues(1))"), "8204");  // array of variants
    EXPECT_EQ(eval(doc, "LBound(MyObject.varProbeValues(1)) & \"..\" & UBound(MyObject.varProbeValues(1))"),
              "1..500");
    EXPECT_EQ(eval(doc, "VarType(MyObject.varProbeValues(1)(1))"), "4");  // Single

    // Element k is raw reading k - 1 of the probe in Celsius; error words give 0.
    CQJ_ScriptingObject object(&doc);
    const Value v = object.varProbeValues(2);
    ASSERT_TRUE(v.isArray());
    const qrv::vbs::Array& a = *v.arr();
    ASSERT_EQ(a.dims(), 1);
    EXPECT_EQ(a.lbound(0), 1);
    EXPECT_EQ(a.ubound(0), 500);
    EXPECT_FLOAT_EQ(a.data()[0].asSingle(), float(fixtureTemperature(1, 0)));
    EXPECT_EQ(a.data()[2].asSingle(), 0.0f);  // the sensor fault
    EXPECT_FLOAT_EQ(a.data()[499].asSingle(), float(fixtureTemperature(1, 499)));
    // Celsius whatever the unit.
    doc.SetTemperatureUnit(1);
    EXPECT_FLOAT_EQ(object.varProbeValues(1).arr()->data()[0].asSingle(), 20.0f);
    // Through varDocPropertyEx the same.
    EXPECT_EQ(eval(doc, "MyObject.varDocPropertyEx(ZLM_PROBE_VALUES, 3)(500)"),
              qrv::vbs::toString(Value::single(float(fixtureTemperature(2, 499)))));
}

TEST_F(ScriptingObjectTest, AllProbeValuesTableHasTwoDimensionsFromOne)
{
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec().Probes(3).Samples(500).Interval(2000)));
    EXPECT_EQ(eval(doc, "UBound(MyObject.varDocPropertyEx(ZLM_ALL_PROBE_VALUES, 0), 0 + 1)"), "502");
    EXPECT_EQ(eval(doc, "LBound(MyObject.varDocPropertyEx(ZLM_ALL_PROBE_VALUES, 0), 2) & \",\" & "
                        "UBound(MyObject.varDocPropertyEx(ZLM_ALL_PROBE_VALUES, 0), 2)"),
              "1,4");

    CQJ_ScriptingObject object(&doc);
    const Value v = object.GetVarDocPropertyEx(qrv::script::ZLM_ALL_PROBE_VALUES, 0);
    ASSERT_TRUE(v.isArray());
    qrv::vbs::Array& a = *v.arr();
    ASSERT_EQ(a.dims(), 2);
    EXPECT_EQ(a.lbound(0), 1);
    EXPECT_EQ(a.ubound(0), 502);
    EXPECT_EQ(a.lbound(1), 1);
    EXPECT_EQ(a.ubound(1), 4);
    EXPECT_TRUE(a.at(1, 1).isEmpty());
    for (int c = 1; c <= 4; ++c)
        EXPECT_TRUE(a.at(502, c).isEmpty()) << c;
    EXPECT_EQ(a.at(1, 2).str(), "P1");
    EXPECT_EQ(a.at(1, 4).str(), "P3");
    // Row 2 is sample 0 with the time start + 1 interval, as a number text.
    EXPECT_EQ(a.at(2, 1).type(), VT::String);
    EXPECT_DOUBLE_EQ(std::stod(a.at(2, 1).str()), kStart + 2000 / 86400000.0);
    EXPECT_NEAR(std::stod(a.at(501, 1).str()), kStart + 500 * 2000 / 86400000.0, 1e-9);
    EXPECT_EQ(a.at(2, 2).type(), VT::Double);
    EXPECT_DOUBLE_EQ(a.at(2, 2).asDouble(), qrv::DecodeTemperature(qrv::EncodeTemperature(fixtureTemperature(0, 0))));
    EXPECT_DOUBLE_EQ(a.at(501, 4).asDouble(),
                     qrv::DecodeTemperature(qrv::EncodeTemperature(fixtureTemperature(2, 499))));
    EXPECT_EQ(a.at(4, 3).asDouble(), 0.0);  // probe 2's sensor fault at sample 2
}

TEST_F(ScriptingObjectTest, AddProbeCountsAndChecksItsArray)
{
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec().Probes(6).Samples(20)));
    EXPECT_EQ(eval(doc, "MyObject.varDocProperty(ZLM_NUMBER_OF_PROBES)"), "6");
    // One element short: refused, nothing added.
    EXPECT_EQ(eval(doc, "MyObject.intAddProbe(Array(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19), \"x\")"),
              "-1");
    EXPECT_EQ(doc.GetProbeCount(), 6);
    // Not an array, a two-dimensional array: refused.
    EXPECT_EQ(eval(doc, "MyObject.intAddProbe(5, \"x\")"), "-1");
    ASSERT_TRUE(run(doc, "Dim t(19, 0)\nMyObject.varDocProperty(14) = MyObject.intAddProbe(t, \"x\")"));
    EXPECT_EQ(doc.GetScriptOutput(), "-1");
    EXPECT_EQ(doc.GetProbeCount(), 6);

    // The right length; the last element text that is no number: that reading is missing.
    const std::string script = R"(
Dim v(19)
For k = 0 To 18 : v(k) = 100 + k : Next
v(19) = "hot"
MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = MyObject.intAddProbe(v, "Added") & "," & _
    MyObject.varDocProperty(ZLM_NUMBER_OF_PROBES) & "," & _
    MyObject.varDocPropertyEx(ZLM_IS_VIRTUAL_PROBE, 7) & "," & MyObject.varDocPropertyEx(ZLM_IS_VIRTUAL_PROBE, 6) & _
    "," & MyObject.strProbeName(7)
)";
    ASSERT_TRUE(run(doc, script)) << doc.GetScriptErrorText();
    EXPECT_EQ(doc.GetScriptOutput(), "7,7,True,False,Added");
    const std::vector<uint32_t> w = readings(doc, 6);
    EXPECT_EQ(w[0], qrv::EncodeTemperature(100));
    EXPECT_EQ(w[18], qrv::EncodeTemperature(118));
    EXPECT_EQ(w[19], 0u);
    // Every probe member takes the new number.
    EXPECT_EQ(eval(doc, "MyObject.varProbeValues(7)(2)"), "101");
    EXPECT_EQ(eval(doc, "MyObject.varDocPropertyEx(ZLM_ALL_PROBE_VALUES, 0)(1, 8)"), "Added");
}

TEST_F(ScriptingObjectTest, AddProbeStoresRangeErrorsInsteadOfWrapping)
{
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec().Probes(1).Samples(8)));
    ASSERT_TRUE(run(doc, "MyObject.varDocProperty(14) = MyObject.intAddProbe("
                         "Array(-300, -300.5, -1000, 16477, 16478, 1E+30, -1E+30, 25.25), \"r\")"));
    ASSERT_EQ(doc.GetScriptOutput(), "2");
    const std::vector<uint32_t> w = readings(doc, 1);
    EXPECT_EQ(w[0], 0x01000000u);  // -300 exactly is the smallest reading
    EXPECT_EQ(w[1], qrv::kReadingUnderRange);
    EXPECT_EQ(w[2], qrv::kReadingUnderRange);
    EXPECT_EQ(w[3], qrv::EncodeTemperature(16477));
    EXPECT_EQ(w[4], qrv::kReadingOverRange);
    EXPECT_EQ(w[5], qrv::kReadingOverRange);
    EXPECT_EQ(w[6], qrv::kReadingUnderRange);
    EXPECT_EQ(w[7], qrv::EncodeTemperature(25.25));
}

TEST_F(ScriptingObjectTest, AddProbeNeedsAProfile)
{
    CTemplateDocument doc;
    ASSERT_TRUE(doc.InitNew(kDocTemplate, (dir / "t.tem").string(), 0, 0, 0));
    EXPECT_EQ(eval(doc, "MyObject.intAddProbe(Array(), \"x\")"), "-1");
}

TEST_F(ScriptingObjectTest, ProbeNameIsWrittenByStoredScriptsOnly)
{
    const std::string line = "MyObject.strProbeName(1) = \"Renamed\"";
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec()));
    ASSERT_TRUE(run(doc, line, 1));  // Execute from the editor
    EXPECT_EQ(eval(doc, "MyObject.strProbeName(1)"), "P1");

    CProfileDocument opened;
    ASSERT_TRUE(openProfile(opened, ProfileSpec().Script(line), "opened.qrv"));
    std::string name;
    opened.GetProbeName(0, name);
    EXPECT_EQ(name, "Renamed");

    // Probe numbers below 1 name nothing and store nothing.
    const size_t blocks = doc.GetBlockCount();
    ASSERT_TRUE(run(doc, "MyObject.varDocProperty(14) = \"[\" & MyObject.strProbeName(0) & \"]\"", 0));
    EXPECT_EQ(doc.GetScriptOutput(), "[]");
    ASSERT_TRUE(run(doc, "MyObject.strProbeName(-2) = \"x\"\nMyObject.varDocPropertyEx(ZLM_USER_NOTES, -5) = \"y\"", 0));
    EXPECT_EQ(doc.GetBlockCount(), blocks);

    // Without a probe layout: empty, and writes are ignored.
    CProfileDocument bare;
    ASSERT_TRUE(openProfile(bare, ProfileSpec().NoLayout().Script(line), "bare.qrv"));
    EXPECT_EQ(bare.GetScriptErrorLine(), -1);
    EXPECT_EQ(eval(bare, "\"[\" & MyObject.strProbeName(1) & \"]\""), "[]");
}

TEST_F(ScriptingObjectTest, TemporaryNotesAppendAndStartEmptyInEveryStoredRun)
{
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec()));
    ASSERT_TRUE(run(doc, "MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = \"a\"\n"
                         "MyObject.varDocPropertyEx(ZLM_TEMPORY_NOTES, 1) = \"b\"",
                    0));
    EXPECT_EQ(doc.GetScriptOutput(), "ab");
    ASSERT_TRUE(run(doc, "MyObject.varDocPropertyEx(ZLM_TEMPORY_NOTES, 1) = "
                         "\"|\" & MyObject.varDocPropertyEx(ZLM_USER_NOTES, -1)"));
    EXPECT_EQ(doc.GetScriptOutput(), "ab|Stored notesab");
    doc.SetScriptOutput("ab");
    ASSERT_TRUE(run(doc, "MyObject.varDocPropertyEx(ZLM_TEMPORY_NOTES, 1) = \"c\"", 0));
    EXPECT_EQ(doc.GetScriptOutput(), "c");
    ASSERT_TRUE(run(doc, "MyObject.varDocPropertyEx(ZLM_TEMPORY_NOTES, 1) = \"d\"", 1));
    EXPECT_EQ(doc.GetScriptOutput(), "cd");
    // Any other sub-index replaces; Null does not convert and changes nothing.
    ASSERT_TRUE(run(doc, "MyObject.varDocPropertyEx(ZLM_TEMPORY_NOTES, 2) = \"e\"\n"
                         "MyObject.varDocPropertyEx(ZLM_TEMPORY_NOTES, 1) = Null"));
    EXPECT_EQ(doc.GetScriptOutput(), "e");
}

TEST_F(ScriptingObjectTest, TemplateAnswersOnlyUnitsAndNotes)
{
    CTemplateDocument doc;
    ASSERT_TRUE(doc.InitNew(kDocTemplate, (dir / "t.tem").string(), 0, 0, 0));
    doc.SetTemperatureUnit(1);
    doc.SetModified(false);
    EXPECT_EQ(eval(doc, "MyObject.varDocProperty(ZLM_TEMPERATURE_UNITS)"), "1");
    EXPECT_EQ(eval(doc, "VarType(MyObject.varDocProperty(ZLM_NUMBER_OF_READINGS))"), "0");
    EXPECT_EQ(eval(doc, "VarType(MyObject.varDocProperty(ZLM_NUMBER_OF_PROBES))"), "0");
    EXPECT_FALSE(doc.IsModified());
    ASSERT_TRUE(run(doc, "MyObject.varDocProperty(ZLM_TEMPERATURE_UNITS) = \"0\"\n"
                         "MyObject.varDocProperty(ZLM_OVEN_START) = 3"));
    EXPECT_EQ(doc.GetTemperatureUnit(), 0);
}

TEST_F(ScriptingObjectTest, ReadingDataItems)
{
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec().Probes(3).Samples(10).Interval(2000).OvenStart(1)));
    doc.SetModified(false);
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"MyObject.varDocProperty(ZLM_NUMBER_OF_PROBES)", "3"},
        {"VarType(MyObject.varDocProperty(ZLM_NUMBER_OF_PROBES))", "3"},
        {"MyObject.varDocProperty(ZLM_NUMBER_OF_ACTIVE_PROBES)", "3"},
        {"MyObject.varDocProperty(ZLM_TEMPERATURE_UNITS)", "0"},
        {"MyObject.varDocProperty(ZLM_NUMBER_OF_READINGS)", "10"},
        {"MyObject.varDocProperty(ZLM_SAMPLE_RATE)", "2000"},
        {"MyObject.varDocProperty(ZLM_OVEN_START)", "1"},
        {"MyObject.varDocProperty(ZLM_USER_NOTES)", "Stored notes"},
        {"MyObject.varDocPropertyEx(ZLM_USER_NOTES, ZLM_USER_NOTES_OPERATOR_NAME)", "Ann"},
        {"MyObject.varDocPropertyEx(ZLM_USER_NOTES, ZLM_USER_NOTES_LOGGER_SERIAL_ID)", "SN-123"},
        {"MyObject.varDocPropertyEx(ZLM_USER_NOTES, 100)", "Customer A"},
        {"\"[\" & MyObject.varDocPropertyEx(ZLM_USER_NOTES, -7) & \"]\"", "[]"},
        {"VarType(MyObject.varDocProperty(ZLM_MAX_CURE_VALUE))", "4"},
        {"MyObject.varDocPropertyEx(ZLM_IS_AIR_PROBE, 1)", "True"},
        {"MyObject.varDocPropertyEx(ZLM_IS_AIR_PROBE, 2)", "False"},
        {"VarType(MyObject.varDocPropertyEx(ZLM_IS_AIR_PROBE, 2))", "11"},
        {"MyObject.varDocPropertyEx(ZLM_IS_VIRTUAL_PROBE, 1)", "False"},
        {"MyObject.varDocPropertyEx(ZLM_PROBE_LAG, 2)", "0"},
        {"MyObject.varDocPropertyEx(ZLM_VISIBLE_PROBE_ID_TO_PROBE_ID, 2)", "1"},
        {"MyObject.varDocProperty(ZLM_NUMBER_OF_ZONES)", "3"},
        {"MyObject.varDocPropertyEx(ZLM_NAME_OF_ZONE, 1)", "Hot"},
        {"\"[\" & MyObject.varDocPropertyEx(ZLM_NAME_OF_ZONE, 9) & \"]\"", "[]"},
        {"VarType(MyObject.varDocPropertyEx(ZLM_RANGE_OF_ZOOM, ZLM_ZOOM_FULL))", "0"},
        {"MyObject.varDocPropertyEx(ZLM_PROBE_COLOR, 2)", "32"},
        {"MyObject.varDocPropertyEx(ZLM_IS_PROBE_ENABLED, 2)", "True"},
        {"MyObject.varDocPropertyEx(ZLM_PROBE_POSITION_X, 3)", "300"},
        {"MyObject.varDocPropertyEx(ZLM_PROBE_POSITION_Y, 3)", "150"},
        {"VarType(MyObject.varDocProperty(22))", "0"},
        {"VarType(MyObject.varDocProperty(-1))", "0"},
        {"MyObject.strProbeName(2)", "P2"},
        {"myobject.VARDOCPROPERTY(zlm_sample_rate)", "2000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(doc, c.expression), c.expected) << c.expression;
    EXPECT_EQ(eval(doc, "MyObject.varDocProperty(ZLM_MAX_CURE_VALUE)"),
              qrv::vbs::toString(Value::single(doc.GetMaximumCurveTotal())));
    // Reading changes nothing.
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(ScriptingObjectTest, WritingDataItems)
{
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec().Probes(3)));
    const std::string script = R"(
MyObject.varDocProperty(ZLM_OVEN_START) = "5"
MyObject.varDocPropertyEx(ZLM_USER_NOTES, -1) = "New notes"
MyObject.varDocPropertyEx(ZLM_USER_NOTES, 1) = 4711
MyObject.varDocPropertyEx(ZLM_USER_NOTES, 101) = Null
MyObject.varDocPropertyEx(ZLM_IS_AIR_PROBE, 2) = -1
MyObject.varDocPropertyEx(ZLM_IS_AIR_PROBE, 1) = False
MyObject.varDocPropertyEx(ZLM_PROBE_LAG, 3) = 250
MyObject.varDocPropertyEx(ZLM_PROBE_POSITION_X, 1) = 11
MyObject.varDocPropertyEx(ZLM_NUMBER_OF_PROBES, 0) = 99
MyObject.varDocPropertyEx(ZLM_SAMPLE_RATE, 0) = 99
MyObject.varDocPropertyEx(ZLM_OVEN_START, 0) = "not a number"
)";
    doc.SetDetailText(1, "was here");
    doc.SetModified(false);
    ASSERT_TRUE(run(doc, script, 0)) << doc.GetScriptErrorText();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetOvenStartSample(), 5);
    std::string text;
    doc.GetInfoText(0, text, true);
    EXPECT_EQ(text, "New notes");
    doc.GetInfoText(2, text);
    EXPECT_EQ(text, "4711");
    doc.GetDetailText(1, text);
    EXPECT_EQ(text, "");  // a value that does not convert stores an empty text
    EXPECT_TRUE(doc.IsAirProbe(1));
    EXPECT_FALSE(doc.IsAirProbe(0));
    EXPECT_EQ(doc.GetProbeDocument()->GetProbeLag(2), 250);
    int32_t x = 0, y = 0;
    doc.GetProbeDocument()->GetProbePosition(0, &x, &y);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(doc.GetProbeCount(), 3);
    EXPECT_EQ(doc.GetSampleInterval(), 2000);

    // What the script changed is saved with the profile.
    const std::string saved = (dir / "saved.qrv").string();
    ASSERT_TRUE(doc.SaveAs(saved));
    setMacroSecurity(2);
    CProfileDocument again;
    ASSERT_TRUE(again.Open(saved, kDocProfile));
    EXPECT_EQ(again.GetOvenStartSample(), 5);
    again.GetInfoText(2, text);
    EXPECT_EQ(text, "4711");
    EXPECT_TRUE(again.IsAirProbe(1));
    EXPECT_EQ(again.GetProbeDocument()->GetProbeLag(2), 250);
    again.GetProbeDocument()->GetProbePosition(0, &x, &y);
    EXPECT_EQ(x, 11);
}

TEST_F(ScriptingObjectTest, ProbeEnabledTakesOnlyBooleans)
{
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec()));
    CProbeDocument* layout = doc.GetProbeDocument();
    ASSERT_NE(layout, nullptr);
    layout->SetProbeEnabled(1, false);
    ASSERT_TRUE(run(doc, "MyObject.varDocPropertyEx(ZLM_IS_PROBE_ENABLED, 2) = 1"));
    EXPECT_FALSE(doc.GetProbeDocument()->IsProbeEnabled(1));
    ASSERT_TRUE(run(doc, "MyObject.varDocPropertyEx(ZLM_IS_PROBE_ENABLED, 2) = True"));
    EXPECT_TRUE(doc.GetProbeDocument()->IsProbeEnabled(1));
    ASSERT_TRUE(run(doc, "MyObject.varDocPropertyEx(ZLM_IS_PROBE_ENABLED, 2) = (1 = 2)"));
    EXPECT_FALSE(doc.GetProbeDocument()->IsProbeEnabled(1));
}

TEST_F(ScriptingObjectTest, MessageQuestionPrintAndMeasurePoint)
{
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec()));
    FakeCommands commands;
    ui.answer = qrv::IDNO;
    ASSERT_TRUE(run(doc, "MyObject.MessageBox \"Hello\"\n"
                         "MyObject.varDocProperty(14) = MyObject.bAskQuestion(\"Go on?\")\n"
                         "MyObject.PrintDocument 0\n"
                         "MyObject.AddMeasurePoint \"m\", 1, 2, 3, 4, 5"));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0], "Hello");
    EXPECT_EQ(ui.messages[1], "Go on?");
    EXPECT_EQ(ui.lastFlags, unsigned(qrv::MB_YESNO | qrv::MB_ICONQUESTION));
    EXPECT_EQ(doc.GetScriptOutput(), "False");

    ui.answer = qrv::IDYES;
    qrv::script::SetScriptCommands(&commands);
    ASSERT_TRUE(run(doc, "MyObject.varDocProperty(14) = MyObject.bAskQuestion(\"Go on?\")\nMyObject.PrintDocument 7"));
    EXPECT_EQ(doc.GetScriptOutput(), "True");
    ASSERT_EQ(commands.commands.size(), 1u);
    EXPECT_EQ(commands.commands[0], 57608);
}

TEST_F(ScriptingObjectTest, CallsThatDoNotFitTheMemberAreScriptErrors)
{
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec()));
    for (const char* line : {"MyObject.MessageBox", "x = MyObject.varDocProperty(1, 2)", "MyObject.NoSuchMember 1",
                             "MyObject.MessageBox(\"a\") = 1", "x = MyObject.varProbeValues(\"abc\")",
                             "x = MyObject.varProbeValues(40000)"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(run(doc, line));
        EXPECT_EQ(doc.GetScriptErrorLine(), 0);
    }
    // Probe numbers out of range reach the data model, which answers with defaults.
    EXPECT_EQ(eval(doc, "MyObject.varDocPropertyEx(ZLM_IS_AIR_PROBE, 300)"), "False");
    EXPECT_EQ(eval(doc, "MyObject.varProbeValues(300)(3)"), "0");
}

TEST_F(ScriptingObjectTest, DispatchIdsFollowTheMemberOrder)
{
    CQJ_ScriptingObject object;
    const char* names[] = {"messagebox",     "varprobevalues", "intaddprobe",  "addmeasurepoint", "baskquestion",
                           "printdocument", "vardocproperty", "strprobename", "vardocpropertyex"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(object.memberId(names[i]), i + 1) << names[i];
    EXPECT_EQ(object.memberId("other"), -1);
    // Without a document every item is empty and writes do nothing.
    EXPECT_TRUE(object.GetVarDocProperty(qrv::script::ZLM_TEMPERATURE_UNITS).isEmpty());
    object.SetVarDocProperty(qrv::script::ZLM_TEMPORY_NOTES, Value::string("x"));
    EXPECT_EQ(object.intAddProbe(Value(), "x"), -1);
    EXPECT_EQ(object.GetStrProbeName(1), "");
}

}  // namespace
