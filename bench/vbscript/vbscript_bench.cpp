// Script engine speed: a loop of a million simple statements, and a walk over
// 100,000 readings through a host object's indexed property, reported as
// statements per second, with first_ms, the first run in the process (the
// engine against a floor of another interpreter is the Lua ratio bench);
// parsing one very long line, and an array grown one element at a time.
#include "bench/floor.h"
#include "platform/vbscript/convert.h"
#include "platform/vbscript/engine.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace qrv::vbs;

namespace {

void runOrFail(benchmark::State& state, Engine& engine, const char* script)
{
    if (!engine.execute(script))
        state.SkipWithError(engine.error()->description.c_str());
}

// Runs the script in a fresh engine per iteration and reports units of its
// work per second.
void runScriptBench(benchmark::State& state, const char* script, double units, const char* counter)
{
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        Engine engine;
        runOrFail(state, engine, script);
        benchfloor::NoteFirst(script, benchfloor::ElapsedMs(began));
    }
    state.counters[counter] = benchmark::Counter(units * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["first_ms"] = benchfloor::FirstMs(script);
}

void BM_MillionSimpleStatements(benchmark::State& state)
{
    const char* script = R"(Dim i, x, y
x = 0
For i = 1 To 1000000
  x = x + 1
Next
)";
    // The assignment and the loop step each count as a statement.
    runScriptBench(state, script, 2.0 * 1000000, "statements/s");
}
BENCHMARK(BM_MillionSimpleStatements)->Unit(benchmark::kMillisecond);

void BM_MixedStatementsInProcedure(benchmark::State& state)
{
    const char* script = R"(Function Work(n)
  Dim i, s, t
  For i = 1 To n
    s = s + i Mod 7
    If s > 1000 Then s = s - 1000
    t = t & ""
  Next
  Work = s
End Function
x = Work(1000000)
)";
    runScriptBench(state, script, 4.0 * 1000000, "statements/s");
}
BENCHMARK(BM_MixedStatementsInProcedure)->Unit(benchmark::kMillisecond);

class Readings : public HostObject {
public:
    explicit Readings(size_t n) : values_(n)
    {
        for (size_t i = 0; i < n; ++i)
            values_[i] = 20.0 + double(i % 500) * 0.5;
        addMember("Reading", [this](Invoke, std::span<Value> args, const Value*) {
            int32_t i = toLong(args[0]);
            if (i < 1 || size_t(i) > values_.size())
                qrv::vbs::raise(9);
            return Value::dbl(values_[size_t(i) - 1]);
        });
        addMember("Count", [this](Invoke, std::span<Value>, const Value*) { return Value::lng(int32_t(values_.size())); });
    }

private:
    std::vector<double> values_;
};

void BM_HostIndexedPropertyWalk(benchmark::State& state)
{
    const char* script = R"(Dim i, n, s, hi
n = MyObject.Count
For i = 1 To n
  v = MyObject.Reading(i)
  If v > hi Then hi = v
  s = s + v
Next
)";
    auto readings = std::make_shared<Readings>(100000);
    for (auto _ : state) {
        Engine engine;
        engine.addNamedItem("MyObject", readings);
        runOrFail(state, engine, script);
    }
    state.counters["statements/s"] =
        benchmark::Counter(4.0 * 100000 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostIndexedPropertyWalk)->Unit(benchmark::kMillisecond);

void BM_ArrayFromHostWalk(benchmark::State& state)
{
    const char* script = R"(Dim v, i, s
v = MyObject.All
For i = LBound(v) To UBound(v)
  s = s + v(i)
Next
)";
    auto obj = std::make_shared<HostObject>();
    std::pair<int32_t, int32_t> b[1] = {{1, 100000}};
    auto arr = std::make_shared<Array>(std::span<const std::pair<int32_t, int32_t>>(b, 1));
    for (int32_t i = 1; i <= 100000; ++i)
        arr->at(i) = Value::single(float(i % 300));
    obj->addMember("All", [arr](Invoke, std::span<Value>, const Value*) { return Value::array(arr); });
    for (auto _ : state) {
        Engine engine;
        engine.addNamedItem("MyObject", obj);
        runOrFail(state, engine, script);
    }
    state.counters["statements/s"] =
        benchmark::Counter(2.0 * 100000 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ArrayFromHostWalk)->Unit(benchmark::kMillisecond);

// One line of about 320 KB: statements separated by colons. Parsing walks
// the line once.
void BM_ParseOneLongLine(benchmark::State& state)
{
    std::string line = "x = 0";
    while (line.size() < 320 * 1024)
        line += " : x = x + 1";
    for (auto _ : state) {
        Engine engine;
        if (!engine.parse(line))
            state.SkipWithError(engine.error()->description.c_str());
    }
    state.counters["bytes/s"] =
        benchmark::Counter(double(line.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseOneLongLine)->Unit(benchmark::kMillisecond);

// An array grown one element at a time with ReDim Preserve, 50,000 times.
void BM_ReDimPreserveOneAtATime(benchmark::State& state)
{
    const char* script = R"(ReDim a(0)
For i = 1 To 50000
  ReDim Preserve a(i)
  a(i) = i
Next
)";
    runScriptBench(state, script, 50000.0, "growths/s");
}
BENCHMARK(BM_ReDimPreserveOneAtATime)->Unit(benchmark::kMillisecond);

}  // namespace
