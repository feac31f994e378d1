// The script engine against the Lua 5.4 interpreter on the same programs: a
// walk over 100,000 readings, a million small function calls, and a text
// built from 100,000 pieces (in Lua the usual way, a table joined at the
// end). Each benchmark reports x_lua: the engine's best time over Lua's best
// time, both as processor time of the work alone. Lua runs once after each
// run of the engine, so that on a busy machine both meet the same load; and
// x_first: the engine's first run (a fresh engine, the first of the
// benchmark) over Lua's first.
#include "bench/floor.h"
#include "platform/vbscript/engine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

using namespace qrv::vbs;

namespace {

struct Program {
    const char* vbs;
    const char* lua;
};

const Program kReadings = {R"(Sub Walk()
  Dim v(99999), i, x, hi, lo, s, above, pass
  For i = 0 To 99999
    v(i) = 20 + (i Mod 500) * 0.5
  Next
  For pass = 1 To 10
    hi = v(0) : lo = v(0) : s = 0 : above = 0
    For i = 0 To 99999
      x = v(i)
      If x > hi Then hi = x
      If x < lo Then lo = x
      If x >= 150 Then above = above + 1
      s = s + x
    Next
  Next
End Sub
Walk
)",
    R"(local function walk()
  local v = {}
  for i = 0, 99999 do v[i] = 20 + (i % 500) * 0.5 end
  local hi, lo, s, above
  for pass = 1, 10 do
    hi = v[0]; lo = v[0]; s = 0; above = 0
    for i = 0, 99999 do
      local x = v[i]
      if x > hi then hi = x end
      if x < lo then lo = x end
      if x >= 150 then above = above + 1 end
      s = s + x
    end
  end
end
walk()
)"};

const Program kCalls = {R"(Function Add(a, b)
  Add = a + b
End Function
Sub Run()
  Dim i, s
  s = 0
  For i = 1 To 1000000
    s = Add(s, 1)
  Next
End Sub
Run
)",
    R"(local function add(a, b) return a + b end
local function run()
  local s = 0
  for i = 1, 1000000 do s = add(s, 1) end
end
run()
)"};

const Program kStrings = {R"(Sub Build()
  Dim i, s
  s = ""
  For i = 1 To 100000
    s = s & "r" & i & ";"
  Next
End Sub
Build
)",
    R"(local function build()
  local t = {}
  for i = 1, 100000 do t[#t + 1] = "r" .. i .. ";" end
  return table.concat(t)
end
build()
)"};

double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The Lua program in a file of its own; run() gives the processor time of
// one run, or a negative number when lua5.4 is missing or fails.
class LuaProgram {
public:
    explicit LuaProgram(const char* program)
    {
        fd_ = mkstemp(path_);
        if (fd_ < 0)
            return;
        // The program prints the processor time its work took.
        std::ofstream f(path_);
        f << "local t0 = os.clock()\n" << program << "print(os.clock() - t0)\n";
    }
    ~LuaProgram()
    {
        if (fd_ >= 0) {
            std::remove(path_);
            ::close(fd_);
        }
    }
    LuaProgram(const LuaProgram&) = delete;
    LuaProgram& operator=(const LuaProgram&) = delete;

    double run() const
    {
        if (fd_ < 0)
            return -1;
        std::string cmd = std::string("lua5.4 ") + path_ + " 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p)
            return -1;
        double t = -1;
        if (std::fscanf(p, "%lf", &t) != 1)
            t = -1;
        if (pclose(p) != 0)
            return -1;
        return t;
    }

private:
    char path_[32] = "/tmp/vbs_lua_benchXXXXXX";
    int fd_ = -1;
};

void runAgainstLua(benchmark::State& state, const Program& program)
{
    LuaProgram lua(program.lua);
    const double luaFirst = lua.run();
    if (luaFirst <= 0) {
        state.SkipWithError("lua5.4 is not installed");
        return;
    }
    double best = std::numeric_limits<double>::max();
    double bestLua = std::numeric_limits<double>::max();
    for (auto _ : state) {
        Engine engine;
        double t0 = threadSeconds();
        bool ok = engine.execute(program.vbs);
        double t = threadSeconds() - t0;
        if (!ok) {
            state.SkipWithError(engine.error()->description.c_str());
            return;
        }
        benchfloor::NoteFirst(program.lua, t * 1000);
        best = std::min(best, t);
        state.PauseTiming();
        double l = lua.run();
        state.ResumeTiming();
        if (l <= 0) {
            state.SkipWithError("lua5.4 failed");
            return;
        }
        bestLua = std::min(bestLua, l);
    }
    state.counters["x_lua"] = best / bestLua;
    state.counters["lua_ms"] = bestLua * 1000;
    if (benchfloor::FirstMs(program.lua) > 0)
        state.counters["x_first"] = benchfloor::FirstMs(program.lua) / (luaFirst * 1000);
}

void BM_ReadingsLoopAgainstLua(benchmark::State& state) { runAgainstLua(state, kReadings); }
BENCHMARK(BM_ReadingsLoopAgainstLua)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FunctionCallsAgainstLua(benchmark::State& state) { runAgainstLua(state, kCalls); }
BENCHMARK(BM_FunctionCallsAgainstLua)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_StringBuildingAgainstLua(benchmark::State& state) { runAgainstLua(state, kStrings); }
BENCHMARK(BM_StringBuildingAgainstLua)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
