// Export and import of a 32-probe x 216,000-sample profile as exchange text,
// beside Python's csv module writing and reading the same rows of the same
// file in the same run. The rate is the text file's size over the time
// taken, in MB/s; "x_python" is how many times faster than Python's csv
// module the step is; "x_first" the step's first run in the process over
// Python's run (in a process of its own, as a first run). Python 3 must be
// installed: without it the bench fails.
#include "data/documenttype.h"
#include "data/exchange.h"
#include "data/profiledocument.h"

#include "bench/floor.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kProbes = 32;
constexpr int32_t kSamples = 216000;

const std::filesystem::path& benchFolder() { return benchfloor::RunFolder(); }

void buildProfile(CProfileDocument& doc, int32_t samples = kSamples)
{
    doc.InitNew(kDocProfile, "bench.qrv", 0, 0, 0);
    doc.SetProbeCount(kProbes);
    doc.SetSampleInterval(1000);
    doc.SetSampleCount(samples);
    doc.SetDateTime(ZLM_START_RUN_DATE_TIME, 45000.25);
    std::vector<uint32_t> words(static_cast<size_t>(samples));
    for (int p = 0; p < kProbes; ++p) {
        for (int32_t s = 0; s < samples; ++s)
            words[size_t(s)] = qrv::EncodeTemperature(20.0 + p + (s % 2000) * 0.1);
        doc.SetStructValue(18, p, words.data(), int(words.size() * 4));
    }
}

const std::string& exportedFile()
{
    static const std::string path = [] {
        CProfileDocument doc;
        buildProfile(doc);
        const std::string p = (benchFolder() / "bench.csv").string();
        WriteProfileCsv(doc, p);
        return p;
    }();
    return path;
}

// Python's csv module on the rows of the exchange file: "write" writes them
// with csv.writer (the readings as floats), "read" reads them with csv.reader
// and converts every reading to a float. Only the writing or reading is
// timed, not Python's start nor the rows' preparation.
constexpr const char* kPythonScript = R"PY(
import csv, sys, time
mode, source, target = sys.argv[1], sys.argv[2], sys.argv[3]

def rows(f):
    for row in csv.reader(f):
        if row and not row[0].startswith((':', '*', ';')) and row[0] != 'Absolute Time':
            yield row

if mode == 'write':
    with open(source, newline='', encoding='cp1252') as f:
        data = [[r[0], r[1]] + [float(x) for x in r[2:]] for r in rows(f)]
    start = time.perf_counter()
    with open(target, 'w', newline='', encoding='cp1252') as f:
        csv.writer(f).writerows(data)
    print(time.perf_counter() - start)
else:
    start = time.perf_counter()
    count = 0
    with open(source, newline='', encoding='cp1252') as f:
        for r in rows(f):
            values = [float(x) for x in r[2:]]
            count += len(values)
    elapsed = time.perf_counter() - start
    if count != int(target):
        sys.exit('read %d readings' % count)
    print(elapsed)
)PY";

// Seconds Python's csv module takes for the mode; the bench stops when
// Python cannot be run.
double pythonSeconds(const char* mode)
{
    const auto script = benchFolder() / "csv_bench.py";
    {
        std::ofstream out(script);
        out << kPythonScript;
    }
    const std::string target = std::string(mode) == "write" ? (benchFolder() / "python.csv").string()
                                                            : std::to_string(int64_t(kProbes) * kSamples);
    const std::string command = "python3 '" + script.string() + "' " + mode + " '" + exportedFile() + "' '" +
                                target + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    char line[128] = {};
    const bool read = pipe && std::fgets(line, sizeof line, pipe);
    const int status = pipe ? ::pclose(pipe) : -1;
    double seconds = 0;
    if (!read || status != 0 || std::sscanf(line, "%lf", &seconds) != 1 || seconds <= 0) {
        std::fprintf(stderr, "exchange_bench: Python's csv module could not be timed (%s): is python3 installed?\n",
                     command.c_str());
        std::exit(2);
    }
    return seconds;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(benchmark::State& state, const std::string& path, double seconds, double python)
{
    const auto bytes = std::filesystem::file_size(path);
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    state.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
    if (state.iterations() > 0 && seconds > 0)
        state.counters["x_python"] = python / (seconds / double(state.iterations()));
    state.counters["python_s"] = python;
}

void BM_Export(benchmark::State& state)
{
    const double python = pythonSeconds("write");
    CProfileDocument doc;
    buildProfile(doc);
    const std::string path = (benchFolder() / "export.csv").string();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        if (!WriteProfileCsv(doc, path))
            state.SkipWithError("write failed");
        benchfloor::NoteFirst("export", benchfloor::ElapsedMs(began));
    }
    report(state, path, secondsSince(start), python);
    benchfloor::NoteFirst("python write", python * 1000);
    benchfloor::ReportFirst(state, "export", "python write");
}

void BM_Import(benchmark::State& state)
{
    const std::string& path = exportedFile();
    const double python = pythonSeconds("read");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        CProfileDocument doc;
        doc.InitNew(kDocProfile, "read.qrv", 0, 0, 0);
        if (!ImportTextProfile(path, doc) || doc.GetSampleCount() != kSamples)
            state.SkipWithError("import failed");
        benchfloor::NoteFirst("import", benchfloor::ElapsedMs(began));
    }
    report(state, path, secondsSince(start), python);
    benchfloor::NoteFirst("python read", python * 1000);
    benchfloor::ReportFirst(state, "import", "python read");
}

// The file of the bench's profile with `scale` times its rows, exported once.
const std::string& scaledFile(int scale)
{
    static std::map<int, std::string> files;
    std::string& path = files[scale];
    if (path.empty()) {
        CProfileDocument doc;
        buildProfile(doc, kSamples * scale);
        path = (benchFolder() / ("scaled" + std::to_string(scale) + ".csv")).string();
        WriteProfileCsv(doc, path);
    }
    return path;
}

// The bytes a process grows by at most while importing the file, measured
// in a child process of its own from memory fresh from the system; -1 when
// it cannot be measured.
int64_t importPeakBytes(const std::string& path)
{
    return benchfloor::PeakGrowthBytes([&] {
        CProfileDocument doc;
        doc.InitNew(kDocProfile, "read.qrv", 0, 0, 0);
        return ImportTextProfile(path, doc);
    });
}

// Import of the file with 1 and 10 times the rows, each from fresh memory
// (the time of the import alone): the time per row stays
// (the 10x run reports its time over the 1x run's as "x_1x", within 11
// wanted) and the memory stays with the profile made ("peak_x_profile": the
// process's peak growth over the bytes of the profile's readings, within 1.5).
double g_import1xMs = 0;
void BM_ImportScaled(benchmark::State& state)
{
    const int scale = int(state.range(0));
    const std::string& path = scaledFile(scale);
    const int32_t samples = kSamples * scale;
    double seconds = 0, systemSeconds = 0;
    auto systemTime = [] {
        rusage use{};
        ::getrusage(RUSAGE_SELF, &use);
        return double(use.ru_stime.tv_sec) + double(use.ru_stime.tv_usec) / 1e6;
    };
    for (auto _ : state) {
        // Each import from fresh memory, at either size.
        state.PauseTiming();
        benchfloor::ForgetKeptMemory();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double system = systemTime();
        CProfileDocument doc;
        doc.InitNew(kDocProfile, "read.qrv", 0, 0, 0);
        if (!ImportTextProfile(path, doc) || doc.GetSampleCount() != samples)
            state.SkipWithError("import failed");
        seconds += secondsSince(start);
        systemSeconds += systemTime() - system;
    }
    const double iterations = double(std::max<int64_t>(state.iterations(), 1));
    const double ms = seconds * 1000 / iterations;
    // The system's share: mostly the page faults of memory fresh from it.
    state.counters["system_ms"] = systemSeconds * 1000 / iterations;
    if (scale == 1)
        g_import1xMs = ms;
    else if (g_import1xMs > 0)
        state.counters["x_1x"] = ms / g_import1xMs;
    const int64_t peak = importPeakBytes(path);
    if (peak > 0)
        state.counters["peak_x_profile"] = double(peak) / (double(kProbes) * samples * 4);
    state.SetBytesProcessed(int64_t(std::filesystem::file_size(path)) * state.iterations());
}

// Every row parsed into its readings, again for every iteration.
void parseRows(benchmark::State& state, const std::vector<std::string>& lines, size_t bytes)
{
    CTextDataFile file;
    file.SetRowLayout(2);
    std::vector<qrv::ReadingWord> row(kProbes);
    for (auto _ : state) {
        for (const auto& line : lines)
            file.ParseRow(line, row.data(), kProbes);
        benchmark::DoNotOptimize(row.data());
    }
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}

// The rows alone: every data row of the file, already in memory, parsed
// into its readings (the step of the import that reads the numbers).
void BM_ParseRows(benchmark::State& state)
{
    std::ifstream in(exportedFile(), std::ios::binary);
    std::vector<std::string> lines;
    size_t bytes = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ':' || line[0] == '*' || line[0] == ';' || line.rfind("\"Absolute", 0) == 0)
            continue;
        bytes += line.size() + 2;
        lines.push_back(std::move(line));
    }
    parseRows(state, lines, bytes);
}

// Rows whose numbers have other forms than the writer's one decimal: every
// third reading negative with three decimals, every third whole, the rest
// with two decimals.
void BM_ParseRowsOtherForms(benchmark::State& state)
{
    std::vector<std::string> lines;
    size_t bytes = 0;
    char number[32];
    for (int32_t s = 0; s < kSamples; ++s) {
        std::string line = "\"15 Mar 2023 06:00:05\",\"" + std::to_string(s) + ".0\"";
        for (int p = 0; p < kProbes; ++p) {
            const double v = 20.0 + p + (s % 2000) * 0.1;
            switch ((s + p) % 3) {
            case 0: std::snprintf(number, sizeof number, ",%.3f", -v / 10); break;
            case 1: std::snprintf(number, sizeof number, ",%d", int(v)); break;
            default: std::snprintf(number, sizeof number, ",%.2f", v); break;
            }
            line += number;
        }
        bytes += line.size() + 2;
        lines.push_back(std::move(line));
    }
    parseRows(state, lines, bytes);
}

}  // namespace

BENCHMARK(BM_ParseRowsOtherForms)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParseRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportScaled)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(10)->Iterations(2);
