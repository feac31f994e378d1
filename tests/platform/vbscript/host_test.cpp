// The host interface: named objects dispatched by name, type-library
// constants, calls by name, events, error positions, safety limits, locale.
#include "tests/platform/vbscript/harness.h"

#include <gtest/gtest.h>

#include "tests/support/locales.h"

#include <clocale>
#include <map>
#include <stdexcept>
#include <thread>

namespace qrv::vbs::test {
namespace {

// A host object shaped like the template's scripting object: indexed
// properties with one and two arguments, arrays with lower bound 1 and a
// two-dimensional table.
class ProfileObject : public HostObject {
public:
    ProfileObject()
    {
        readings = {20.5, 21.0, 22.5};
        addMember("MessageBox", [this](Invoke, std::span<Value> args, const Value*) {
            messages.push_back(toString(args[0]));
            return Value();
        });
        addMember("varProbeValues", [this](Invoke, std::span<Value> args, const Value*) {
            return probeValues(toLong(args[0]));
        });
        addMember("varDocPropertyEx", [this](Invoke kind, std::span<Value> args, const Value* v) {
            if (args.size() != 2)
                raise(450);
            int n = toInteger(args[0]);
            int i = toInteger(args[1]);
            if (kind == Invoke::Put) {
                if (n == 14)
                    notes = (i == 1 ? notes : std::string()) + toString(*v);
                return Value();
            }
            switch (n) {
            case 0: return Value::lng(3);
            case 12: return probeValues(i);
            case 13: {
                std::pair<int32_t, int32_t> b[2] = {{1, int32_t(readings.size()) + 2}, {1, 2}};
                auto a = std::make_shared<Array>(std::span<const std::pair<int32_t, int32_t>>(b, 2));
                a->at(1, 2) = Value::string("Probe #1");
                for (size_t k = 0; k < readings.size(); ++k)
                    a->at(int32_t(k) + 2, 2) = Value::dbl(readings[k]);
                return Value::array(a);
            }
            case 14: return Value::string(notes);
            default: return Value();
            }
        });
        addMember("strProbeName", [this](Invoke kind, std::span<Value> args, const Value* v) {
            if (args.empty())
                raise(450);
            int p = toInteger(args[0]);
            if (kind == Invoke::Put) {
                names[p] = toString(*v);
                return Value();
            }
            auto it = names.find(p);
            return Value::string(it != names.end() ? it->second : "Probe #" + std::to_string(p));
        });
    }

    Value probeValues(int p)
    {
        if (p < 1)
            return Value();
        std::pair<int32_t, int32_t> b[1] = {{1, int32_t(readings.size())}};
        auto a = std::make_shared<Array>(std::span<const std::pair<int32_t, int32_t>>(b, 1));
        for (size_t k = 0; k < readings.size(); ++k)
            a->at(int32_t(k) + 1) = Value::single(float(readings[k]));
        return Value::array(a);
    }

    std::vector<double> readings;
    std::vector<std::string> messages;
    std::map<int, std::string> names;
    std::string notes;
};

struct HostRun {
    Engine engine;
    std::shared_ptr<ProfileObject> obj = std::make_shared<ProfileObject>();
    std::shared_ptr<Collector> out = std::make_shared<Collector>();
    HostRun()
    {
        engine.setLocale(Locale::usEnglish());
        engine.addNamedItem("MyObject", obj);
        engine.addNamedItem("Out", out);
        engine.addConstant("ZLM_NUMBER_OF_PROBES", Value::lng(0));
        engine.addConstant("ZLM_PROBE_VALUES", Value::lng(12));
        engine.addConstant("ZLM_ALL_PROBE_VALUES", Value::lng(13));
        engine.addConstant("ZLM_TEMPORY_NOTES", Value::lng(14));
    }
};

TEST(VbsHost, NamedObjectMembersAreFoundWithoutRegardToCase)
{
    HostRun h;
    ASSERT_TRUE(h.engine.execute(R"(
myobject.messagebox "one"
MYOBJECT.MESSAGEBOX("two")
Out.Echo MyObject.varDocPropertyEx(ZLM_NUMBER_OF_PROBES, -1), myobject.STRPROBENAME(2)
)"));
    EXPECT_EQ(h.obj->messages, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(h.out->text, "3 Probe #2\n");
}

TEST(VbsHost, IndexedPropertiesReadAndWrite)
{
    HostRun h;
    ASSERT_TRUE(h.engine.execute(R"(
MyObject.strProbeName(1) = "Air"
MyObject.varDocPropertyEx(ZLM_TEMPORY_NOTES, 0) = "a"
MyObject.varDocPropertyEx(ZLM_TEMPORY_NOTES, 1) = "b"
Out.Echo MyObject.strProbeName(1), MyObject.varDocPropertyEx(ZLM_TEMPORY_NOTES, 0)
)"));
    EXPECT_EQ(h.obj->names[1], "Air");
    EXPECT_EQ(h.out->text, "Air ab\n");
}

TEST(VbsHost, ArraysFromTheHostKeepTheirBounds)
{
    HostRun h;
    ASSERT_TRUE(h.engine.execute(R"(
v = MyObject.varProbeValues(1)
Out.Echo LBound(v), UBound(v), v(1), v(3), TypeName(v(1))
s = 0
For Each r In v : s = s + r : Next
Out.Echo s
t = MyObject.varDocPropertyEx(ZLM_ALL_PROBE_VALUES, 0)
Out.Echo LBound(t, 1), UBound(t, 1), LBound(t, 2), UBound(t, 2), t(1, 2), t(4, 2), IsEmpty(t(1, 1)), IsEmpty(t(5, 2))
Out.Echo MyObject.varDocPropertyEx(ZLM_PROBE_VALUES, 1)(2), IsEmpty(MyObject.varProbeValues(0))
)"));
    EXPECT_EQ(h.out->text, "1 3 20.5 22.5 Single\n64\n1 5 1 2 Probe #1 22.5 True True\n21 True\n");
}

TEST(VbsHost, UnknownMemberAndConstantsAreReadOnly)
{
    HostRun h;
    EXPECT_FALSE(h.engine.execute("x = 1\nMyObject.NoSuch 1\n"));
    EXPECT_EQ(h.engine.error()->number, 438);
    EXPECT_EQ(h.engine.error()->line, 1);

    HostRun h2;
    EXPECT_FALSE(h2.engine.execute("ZLM_PROBE_VALUES = 3\n"));
    EXPECT_EQ(h2.engine.error()->number, 501);
}

TEST(VbsHost, OtherNamesGetNoObject)
{
    HostRun h;
    EXPECT_FALSE(h.engine.execute("Option Explicit\nOtherObject.MessageBox \"x\"\n"));
    EXPECT_EQ(h.engine.error()->number, 500);
}

TEST(VbsHost, CallsProceduresByNameWithByRefArguments)
{
    HostRun h;
    ASSERT_TRUE(h.engine.execute("Function Add(a, b)\n Add = a + b\n b = 0\nEnd Function\nSub Hello\n Out.Echo \"hi\"\nEnd Sub\n"));
    Value args[2] = {Value::lng(2), Value::lng(5)};
    Value r;
    ASSERT_TRUE(h.engine.call("ADD", args, &r));
    EXPECT_EQ(toLong(r), 7);
    EXPECT_EQ(toLong(args[1]), 0);
    EXPECT_TRUE(h.engine.call("hello", {}));
    EXPECT_EQ(h.out->text, "hi\n");
    EXPECT_FALSE(h.engine.call("Missing", {}));
    EXPECT_EQ(h.engine.error()->number, 35);
}

TEST(VbsHost, VariablesPassedToHostMembersAreByReference)
{
    Engine engine;
    auto obj = std::make_shared<HostObject>();
    obj->addMember("Double", [](Invoke, std::span<Value> args, const Value*) {
        args[0] = Value::lng(toLong(args[0]) * 2);
        return Value();
    });
    obj->addMember("Count", [](Invoke, std::span<Value> args, const Value*) {
        int n = 0;
        for (auto& a : args)
            n += a.isMissing() ? 0 : 1;
        return Value::lng(n);
    });
    auto out = std::make_shared<Collector>();
    engine.addNamedItem("H", obj);
    engine.addNamedItem("Out", out);
    ASSERT_TRUE(engine.execute("x = 4\nH.Double x\nH.Double (x)\nOut.Echo x, H.Count(1, , 3)\n"));
    EXPECT_EQ(out->text, "8 2\n");
}

TEST(VbsHost, GlobalMembersAreCallableWithoutTheItemName)
{
    Engine engine;
    auto obj = std::make_shared<HostObject>();
    int32_t level = 0;
    obj->addMember("Level", [&](Invoke kind, std::span<Value>, const Value* v) {
        if (kind == Invoke::Put)
            level = toLong(*v);
        return Value::lng(level);
    });
    engine.addNamedItem("App", obj, true);
    ASSERT_TRUE(engine.execute("Level = 7\nIf Level <> 7 Then Err.Raise 5\nApp.Level = Level + 1\n"));
    EXPECT_EQ(level, 8);
}

TEST(VbsHost, NamedItemsCannotBeReassigned)
{
    HostRun h;
    EXPECT_FALSE(h.engine.execute("Set MyObject = Nothing\n"));
    EXPECT_EQ(h.engine.error()->number, 501);
}

TEST(VbsHost, ReDimDeclaresUnderOptionExplicit)
{
    HostRun h;
    ASSERT_TRUE(h.engine.execute("Option Explicit\nReDim list(2)\nlist(2) = 5\nOut.Echo UBound(list), list(2)\n"));
    EXPECT_EQ(h.out->text, "2 5\n");
}

TEST(VbsHost, RunawayExecuteNestingAndSizesAreStopped)
{
    Engine e1;
    EXPECT_FALSE(e1.execute("s = \"ExecuteGlobal s\"\nExecuteGlobal s\n"));
    EXPECT_EQ(e1.error()->number, 28);

    Engine e2;
    Limits small;
    small.maxStringBytes = 1000;
    small.maxArrayElements = 100;
    e2.setLimits(small);
    EXPECT_FALSE(e2.execute("s = \"x\"\nDo : s = s & s : Loop\n"));
    EXPECT_EQ(e2.error()->number, 14);

    Engine e3;
    e3.setLimits(small);
    EXPECT_FALSE(e3.execute("Dim a(10, 10)\n"));
    EXPECT_EQ(e3.error()->number, 7);
}

TEST(VbsHost, OverlongExpressionsAreRefusedBeforeRunning)
{
    std::string ok = "x = 1", tooLong = "x = 1";
    for (int i = 0; i < 999; ++i)
        ok += "+1";
    for (int i = 0; i < 5000; ++i)
        tooLong += "+1";
    Engine e1;
    EXPECT_TRUE(e1.execute(ok));
    EXPECT_EQ(toLong(e1.global("x")), 1000);
    Engine e2;
    EXPECT_FALSE(e2.execute(tooLong));
    EXPECT_TRUE(e2.error()->compile);
    EXPECT_EQ(e2.error()->number, 28);
}

TEST(VbsHost, LongChainsOfObjectsAndNestedArraysAreReleasedWithoutRecursion)
{
    HostRun h;
    ASSERT_TRUE(h.engine.execute(R"(Class Node
  Public NextNode
  Sub Class_Terminate
    released = released + 1
  End Sub
End Class
released = 0
Set head = Nothing
For i = 1 To 200000
  Set n = New Node
  Set n.NextNode = head
  Set head = n
Next
Set n = Nothing
Set head = Nothing
a = Array()
For i = 1 To 200000
  a = Array(a)
Next
a = Empty
Out.Echo released
)")) << h.engine.error()->description;
    EXPECT_EQ(h.out->text, "200000\n");
}

TEST(VbsHost, HostExceptionsBecomeScriptErrors)
{
    Engine engine;
    auto obj = std::make_shared<HostObject>();
    obj->addMember("Boom", [](Invoke, std::span<Value>, const Value*) -> Value { throw std::runtime_error("bad"); });
    engine.addNamedItem("H", obj);
    EXPECT_FALSE(engine.execute("x = 1\nH.Boom\n"));
    EXPECT_EQ(engine.error()->number, 51);
    EXPECT_EQ(engine.error()->line, 1);
}

TEST(VbsHost, ScriptObjectsKeptByTheHostOutliveTheEngineSafely)
{
    Value kept;
    {
        Engine engine;
        ASSERT_TRUE(engine.execute("Class K\n Public Function F : F = 1 : End Function\nEnd Class\nSet obj = New K\n"));
        kept = engine.global("obj");
        ASSERT_TRUE(kept.isObject());
        EXPECT_EQ(kept.obj()->typeName(), "K");
    }
    EXPECT_EQ(kept.obj()->memberId("f"), -1);
    EXPECT_THROW(kept.obj()->invoke(0, Invoke::Get, {}, nullptr), ScriptError);
}

TEST(VbsHost, CloseRunsClassTerminateOfObjectsStillHeld)
{
    HostRun h;
    ASSERT_TRUE(h.engine.execute("Class T\n Sub Class_Terminate\n  MyObject.MessageBox \"gone\"\n End Sub\nEnd Class\nSet keep = New T\n"));
    EXPECT_TRUE(h.obj->messages.empty());
    h.engine.close();
    EXPECT_EQ(h.obj->messages, std::vector<std::string>{"gone"});
    EXPECT_FALSE(h.engine.execute("x = 1\n"));
}

class Clock : public HostObject, public EventSource {
public:
    Clock() { addMember("Name", [](Invoke, std::span<Value>, const Value*) { return Value::string("clock"); }); }
    void connectEvents(Fire f) override { fire = std::move(f); }
    void disconnectEvents() override { fire = nullptr; }
    Fire fire;
};

TEST(VbsHost, EventsReachItemUnderscoreEventSubs)
{
    Engine engine;
    auto clock = std::make_shared<Clock>();
    auto out = std::make_shared<Collector>();
    engine.addNamedItem("Clock", clock);
    engine.addNamedItem("Out", out);
    ASSERT_TRUE(engine.execute("Sub Clock_Tick(n)\n Out.Echo \"tick\", n, Clock.Name\nEnd Sub\n"));
    ASSERT_TRUE(clock->fire);
    Value a[1] = {Value::lng(3)};
    clock->fire("Tick", a);
    clock->fire("Tock", a);  // no sub: nothing happens
    EXPECT_EQ(out->text, "tick 3 clock\n");
    EXPECT_FALSE(engine.error());
}

TEST(VbsHost, SyntaxErrorStopsBeforeAnythingRuns)
{
    HostRun h;
    EXPECT_FALSE(h.engine.execute("MyObject.MessageBox \"first\"\nx = 1\nIf x Then\n"));
    EXPECT_TRUE(h.obj->messages.empty());
    const ErrorInfo& e = *h.engine.error();
    EXPECT_TRUE(e.compile);
    EXPECT_EQ(e.number, 1014);
    EXPECT_EQ(e.description, "Expected 'End'");
}

TEST(VbsHost, SyntaxErrorOnThirdLineReportsLineTwoFromZero)
{
    HostRun h;
    EXPECT_FALSE(h.engine.execute("x = 1\ny = 2\nz = (3\n"));
    EXPECT_EQ(h.engine.error()->number, 1006);
    EXPECT_EQ(h.engine.error()->line, 2);
    EXPECT_EQ(h.engine.error()->column, 6);
}

TEST(VbsHost, RuntimeErrorKeepsFirstErrorAndOutputBeforeIt)
{
    HostRun h;
    EXPECT_FALSE(h.engine.execute("Out.Echo 1\n  x = Array(1)(5)\nOut.Echo 2\n"));
    EXPECT_EQ(h.out->text, "1\n");
    EXPECT_EQ(h.engine.error()->number, 9);
    EXPECT_EQ(h.engine.error()->description, "Subscript out of range");
    EXPECT_EQ(h.engine.error()->source, "Microsoft VBScript runtime error");
    EXPECT_EQ(h.engine.error()->line, 1);
    EXPECT_EQ(h.engine.error()->column, 2);
}

TEST(VbsHost, EachEngineStartsFresh)
{
    {
        HostRun h;
        ASSERT_TRUE(h.engine.execute("Dim kept : kept = 5\nFunction F : F = 1 : End Function\n"));
    }
    HostRun h;
    ASSERT_TRUE(h.engine.execute("Out.Echo IsEmpty(kept)\n"));
    EXPECT_EQ(h.out->text, "True\n");
    EXPECT_FALSE(h.engine.hasProcedure("F"));
}

TEST(VbsHost, StepLimitStopsRunawayLoopsAndIsNotCatchable)
{
    Engine engine;
    engine.setStepLimit(100000);
    EXPECT_FALSE(engine.execute("On Error Resume Next\nDo\nLoop\n"));
    EXPECT_EQ(engine.error()->number, int32_t(0x80004004));
    Engine e2;
    e2.setStepLimit(100000);
    EXPECT_FALSE(e2.execute("Sub L\n Do : x = x + 1 : Loop\nEnd Sub\nOn Error Resume Next\nL\nL\n"));
    EXPECT_EQ(e2.error()->number, int32_t(0x80004004));
}

TEST(VbsHost, EachEntryFromTheHostHasItsOwnStepBudget)
{
    Engine engine;
    engine.setStepLimit(1000);
    ASSERT_TRUE(engine.execute("Sub Work\n For i = 1 To 300 : Next\nEnd Sub\n"));
    for (int k = 0; k < 10; ++k)
        ASSERT_TRUE(engine.call("Work", {})) << k;
}

TEST(VbsHost, DeepRecursionIsOutOfStackSpace)
{
    Engine engine;
    engine.setCallDepthLimit(200);
    EXPECT_FALSE(engine.execute("Sub R(n)\n R n + 1\nEnd Sub\nR 1\n"));
    EXPECT_EQ(engine.error()->number, 28);
}

TEST(VbsHost, CancelFromAnotherThread)
{
    Engine engine;
    std::atomic<bool> started{false};
    auto obj = std::make_shared<HostObject>();
    obj->addMember("Started", [&](Invoke, std::span<Value>, const Value*) {
        started = true;
        return Value();
    });
    engine.addNamedItem("Flag", obj);
    std::thread t([&] {
        while (!started)
            std::this_thread::yield();
        engine.cancel();
    });
    EXPECT_FALSE(engine.execute("Flag.Started\nDo : x = x + 1 : Loop\n"));
    t.join();
    EXPECT_EQ(engine.error()->number, int32_t(0x80004004));
}

class AskingHost : public Host {
public:
    int messageBox(const std::string& prompt, int buttons, const std::string& title) override
    {
        seen = prompt + "|" + std::to_string(buttons) + "|" + title;
        return 7;  // No
    }
    std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string& def) override
    {
        return def + "!";
    }
    std::string seen;
};

TEST(VbsHost, MsgBoxAndInputBoxCallTheHost)
{
    HostRun h;
    AskingHost host;
    h.engine.setHost(&host);
    ASSERT_TRUE(h.engine.execute("Out.Echo MsgBox(\"Go?\", vbYesNo + vbQuestion, \"T\") = vbNo, InputBox(\"p\", \"t\", \"x\")\n"));
    EXPECT_EQ(host.seen, "Go?|36|T");
    EXPECT_EQ(h.out->text, "True x!\n");
}

TEST(VbsHost, EvalAndGlobalsFromTheHost)
{
    HostRun h;
    ASSERT_TRUE(h.engine.execute("total = 40\n"));
    Value v;
    ASSERT_TRUE(h.engine.eval("total + 2", v));
    EXPECT_EQ(toLong(v), 42);
    EXPECT_EQ(toLong(h.engine.global("TOTAL")), 40);
}

TEST(VbsLocale, ProcessCLocaleDoesNotChangeHowScriptsAreRead)
{
    testlocales::ensure("de_DE");  // compiles one into a private folder when the system has none
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    std::string old = std::setlocale(LC_NUMERIC, nullptr);
    bool set = false;
    for (const char* n : names)
        if (std::setlocale(LC_NUMERIC, n)) {
            set = true;
            break;
        }
    if (!set)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    Outcome r = runScript("Out.Echo 1.5 * 2, CDbl(\"2.25\"), 1 / 4, FormatNumber(1.25, 1), Round(2.675, 2)\n");
    std::setlocale(LC_NUMERIC, old.c_str());
    ASSERT_TRUE(r.ok) << r.error.description;
    EXPECT_EQ(r.out, "3 2.25 0.25 1.3 2.68\n");
}

TEST(VbsLocale, GermanNumbersAndDates)
{
    Locale de;
    ASSERT_TRUE(Locale::byId(1031, de));
    Outcome r = runScript("Out.Echo 1.5, CDbl(\"1,25\") * 2, #3/1/2024#, CDate(\"5.3.2024\"), FormatNumber(1234.5), IsNumeric(\"1.5\")\n", de);
    ASSERT_TRUE(r.ok) << r.error.description;
    EXPECT_EQ(r.out, "1,5 2,5 01.03.2024 05.03.2024 1.234,50 True\n");
}

TEST(VbsLocale, SetLocaleSwitchesConversions)
{
    Outcome r = runScript("old = SetLocale(2057)\nOut.Echo old, GetLocale(), CStr(#3/1/2024#), CDate(\"1/3/2024\") = #3/1/2024#\n");
    ASSERT_TRUE(r.ok) << r.error.description;
    EXPECT_EQ(r.out, "1033 2057 01/03/2024 True\n");
}

}  // namespace
}  // namespace qrv::vbs::test
