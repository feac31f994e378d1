#include "script/scriptingobject.h"

#include "data/documenttype.h"
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/readingword.h"
#include "data/samplereader.h"
#include "data/templatedocument.h"
#include "data/uiservices.h"
#include "platform/vbscript/convert.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

using qrv::vbs::Invoke;
using qrv::vbs::ScriptError;
using qrv::vbs::Value;
namespace D = qrv::script;
using D::IScriptCommands;

namespace qrv::script {
namespace {
IScriptCommands* g_commands = nullptr;
}  // namespace

void SetScriptCommands(IScriptCommands* commands) { g_commands = commands; }
IScriptCommands* GetScriptCommands() { return g_commands; }
}  // namespace qrv::script

namespace {

// The engine's "stopped" error (step budget or cancel): never swallowed.
constexpr int32_t kScriptAborted = int32_t(0x80004004);

// A value converted as the platform's variant conversion would; nothing when
// it does not convert.
template <typename Convert>
auto tryConvert(const Value& v, Convert convert) -> std::optional<decltype(convert(v))>
{
    try {
        return convert(v);
    } catch (const ScriptError& e) {
        if (e.number == kScriptAborted)
            throw;
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// Keeps the modified marks of a document and of its probe layout through
// code that only reads (a get may create a missing block).
class KeepMarks {
public:
    KeepMarks(CSubDocument* document, CSubDocument* layout)
    {
        if (document)
            m_document.emplace(*document);
        if (layout && layout != document)
            m_layout.emplace(*layout);
    }

private:
    std::optional<CSubDocument::PreserveModified> m_document;
    std::optional<CSubDocument::PreserveModified> m_layout;
};

[[noreturn]] void wrongArguments() { qrv::vbs::raise(450); }
[[noreturn]] void noSuchMember() { qrv::vbs::raise(438); }

// Dispatch coerces an argument to its declared type; a value that does not
// convert fails the call (type mismatch or overflow), as it does there.
int16_t argShort(const Value& v) { return qrv::vbs::toInteger(v); }
int32_t argLong(const Value& v) { return qrv::vbs::toLong(v); }
std::string argText(const Value& v) { return qrv::vbs::toString(v); }

// A temperature as a reading word. Values outside what a word can hold
// become the under-range and over-range error words instead of wrapping.
qrv::ReadingWord encodeScriptTemperature(double celsius)
{
    if (std::isnan(celsius))
        return 0;
    if (celsius < -300.0)
        return qrv::kReadingUnderRange;
    const double scaled = (celsius + 300.0) * 1000.0 + 0.5;
    if (scaled >= double(qrv::kReadingMagnitudeMask) + 1.0)
        return qrv::kReadingOverRange;
    return qrv::EncodeTemperature(celsius);
}

}  // namespace

// --- Dispatch --------------------------------------------------------------------------

int CQJ_ScriptingObject::memberId(std::string_view lowerName)
{
    static constexpr std::pair<std::string_view, int> kMembers[] = {
        {"messagebox", DISPID_MessageBox},         {"varprobevalues", DISPID_varProbeValues},
        {"intaddprobe", DISPID_intAddProbe},       {"addmeasurepoint", DISPID_AddMeasurePoint},
        {"baskquestion", DISPID_bAskQuestion},     {"printdocument", DISPID_PrintDocument},
        {"vardocproperty", DISPID_varDocProperty}, {"strprobename", DISPID_strProbeName},
        {"vardocpropertyex", DISPID_varDocPropertyEx},
    };
    for (const auto& [name, id] : kMembers)
        if (name == lowerName)
            return id;
    return -1;
}

Value CQJ_ScriptingObject::invoke(int id, Invoke kind, std::span<Value> args, const Value* value)
{
    const size_t n = args.size();
    const bool put = kind == Invoke::Put;
    if (kind == Invoke::PutRef)
        noSuchMember();
    switch (id) {
    case DISPID_MessageBox:
        if (put)
            noSuchMember();
        if (n != 1)
            wrongArguments();
        MessageBox(argText(args[0]));
        return {};
    case DISPID_varProbeValues:
        if (put)
            noSuchMember();
        if (n != 1)
            wrongArguments();
        return varProbeValues(argShort(args[0]));
    case DISPID_intAddProbe: {
        if (put)
            noSuchMember();
        if (n != 2)
            wrongArguments();
        const std::string name = argText(args[1]);
        return Value::lng(intAddProbe(args[0], name));
    }
    case DISPID_AddMeasurePoint:
        if (put)
            noSuchMember();
        if (n != 6)
            wrongArguments();
        AddMeasurePoint(argText(args[0]), argLong(args[1]), argLong(args[2]), argLong(args[3]), argLong(args[4]),
                        argLong(args[5]));
        return {};
    case DISPID_bAskQuestion:
        if (put)
            noSuchMember();
        if (n != 1)
            wrongArguments();
        return Value::boolean(bAskQuestion(argText(args[0])));
    case DISPID_PrintDocument:
        if (put)
            noSuchMember();
        if (n != 1)
            wrongArguments();
        PrintDocument(argLong(args[0]));
        return {};
    case DISPID_varDocProperty:
        if (n != 1)
            wrongArguments();
        if (put) {
            SetVarDocProperty(argShort(args[0]), *value);
            return {};
        }
        return GetVarDocProperty(argShort(args[0]));
    case DISPID_strProbeName:
        if (n != 1)
            wrongArguments();
        if (put) {
            const int16_t probe = argShort(args[0]);
            SetStrProbeName(probe, argText(*value));
            return {};
        }
        return Value::string(GetStrProbeName(argShort(args[0])));
    case DISPID_varDocPropertyEx:
        if (n != 2)
            wrongArguments();
        if (put) {
            const int16_t member = argShort(args[0]);
            SetVarDocPropertyEx(member, argShort(args[1]), *value);
            return {};
        }
        {
            const int16_t member = argShort(args[0]);
            return GetVarDocPropertyEx(member, argShort(args[1]));
        }
    default: noSuchMember();
    }
}

// --- Helpers -----------------------------------------------------------------------------

CProfileDocument* CQJ_ScriptingObject::profile() const
{
    if (!m_pDocument)
        return nullptr;
    return dynamic_cast<CProfileDocument*>(m_pDocument->GetAs(kDocProfile));
}

CProbeDocument* CQJ_ScriptingObject::probeLayout() const
{
    return m_pDocument ? m_pDocument->GetProbeDocument() : nullptr;
}

// --- Members -----------------------------------------------------------------------------

void CQJ_ScriptingObject::MessageBox(const std::string& text) { qrv::Ui().MessageBox(text, "", qrv::MB_OK); }

Value CQJ_ScriptingObject::varProbeValues(int16_t probe) { return GetVarDocPropertyEx(D::ZLM_PROBE_VALUES, probe); }

bool CQJ_ScriptingObject::bAskQuestion(const std::string& question)
{
    return qrv::Ui().MessageBox(question, "", qrv::MB_YESNO | qrv::MB_ICONQUESTION) == qrv::IDYES;
}

void CQJ_ScriptingObject::PrintDocument(int32_t)
{
    if (IScriptCommands* commands = D::GetScriptCommands())
        commands->SendMainWindowCommand(D::ID_FILE_PRINT_DIRECT);
}

std::string CQJ_ScriptingObject::GetStrProbeName(int16_t probe)
{
    // Probe numbers start at 1: a name block with a negative index would be
    // stray data in the file.
    CProbeDocument* layout = probeLayout();
    if (!layout || probe < 1)
        return {};
    KeepMarks keep(m_pDocument, layout);
    std::string name;
    layout->GetProbeName(probe - 1, name);
    return name;
}

void CQJ_ScriptingObject::SetStrProbeName(int16_t probe, const std::string& name)
{
    if (m_bEditorRun || probe < 1)
        return;
    if (CProbeDocument* layout = probeLayout())
        layout->SetProbeName(probe - 1, name);
}

int32_t CQJ_ScriptingObject::intAddProbe(const Value& values, const std::string& name)
{
    CProfileDocument* doc = profile();
    if (!doc || !values.isArray())
        return -1;
    const qrv::vbs::Array* array = values.arr();
    const int32_t samples = doc->GetSampleCount();
    if (!array || array->dims() != 1 || samples < 0 || int64_t(array->size()) != int64_t(samples))
        return -1;

    std::vector<qrv::ReadingWord> buffer;
    try {
        buffer.resize(size_t(samples));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const std::vector<Value>& elements = array->data();
    for (int32_t k = 0; k < samples; ++k) {
        const std::optional<double> t = tryConvert(elements[size_t(k)], qrv::vbs::toDouble);
        buffer[size_t(k)] = t ? encodeScriptTemperature(double(float(*t))) : 0;
    }

    const int index = doc->AddComputedProbe(buffer.data(), samples);
    if (index < 0)
        return -1;
    if (CProbeDocument* layout = probeLayout())
        layout->SetProbeName(index, name);
    return index + 1;
}

// --- Reading data items ----------------------------------------------------------------

Value CQJ_ScriptingObject::GetVarDocPropertyEx(int16_t member, int16_t subIndex)
{
    if (member < 0 || member >= D::kDataInformationCount || !m_pDocument)
        return {};
    const int i = subIndex;
    const int p = i - 1;  // probe members: probe number i is the data model's probe i - 1

    if (member == D::ZLM_TEMPERATURE_UNITS) {
        KeepMarks keep(m_pDocument, nullptr);
        return Value::lng(m_pDocument->GetTemperatureUnit());
    }
    if (member == D::ZLM_TEMPORY_NOTES)
        return Value::string(m_pDocument->GetScriptOutput());

    CProfileDocument* doc = profile();
    if (!doc)
        return {};
    CProbeDocument* layout = doc->GetProbeDocument();
    KeepMarks keep(doc, layout);

    switch (member) {
    case D::ZLM_NUMBER_OF_PROBES: return Value::lng(doc->GetProbeCount());
    case D::ZLM_NUMBER_OF_ACTIVE_PROBES: return Value::lng(doc->CountResultProbes());
    case D::ZLM_NUMBER_OF_READINGS: return Value::lng(doc->GetSampleCount());
    case D::ZLM_SAMPLE_RATE: return Value::lng(doc->GetSampleInterval());
    case D::ZLM_OVEN_START: return Value::lng(doc->GetOvenStartSample());
    case D::ZLM_USER_NOTES: {
        std::string text;
        if (i == -1)
            doc->GetInfoText(0, text, false);
        else if (i >= 0 && i <= 99)
            doc->GetInfoText(i + 1, text, false);
        else if (i >= 100)
            doc->GetDetailText(i - 100, text);
        return Value::string(std::move(text));
    }
    case D::ZLM_MAX_CURE_VALUE: return Value::single(doc->GetMaximumCurveTotal());
    case D::ZLM_IS_AIR_PROBE: return Value::boolean(doc->IsAirProbe(p));
    case D::ZLM_IS_VIRTUAL_PROBE: return Value::boolean(doc->IsComputedProbe(p));
    case D::ZLM_PROBE_LAG: return Value::lng(doc->GetProbeShift(p));
    case D::ZLM_VISIBLE_PROBE_ID_TO_PROBE_ID: return Value::lng(doc->GetResultProbe(p));
    case D::ZLM_PROBE_VALUES: return probeValues(*doc, i);
    case D::ZLM_ALL_PROBE_VALUES: return allProbeValues(*doc);
    case D::ZLM_NUMBER_OF_ZONES: {
        // The zone count of the oven blocks the profile holds itself.
        if (!doc->FindBlock(2, 0))
            return Value::lng(0);
        return Value::lng(doc->GetShortValue(2, 0, 0, 0));
    }
    case D::ZLM_NAME_OF_ZONE: {
        std::string name;
        if (doc->FindBlock(3, i))
            doc->GetStringValue(3, i, name);
        return Value::string(std::move(name));
    }
    case D::ZLM_RANGE_OF_ZOOM: {
        int32_t start = 0, end = 0;
        doc->GetZoomRange(i, start, end);
        return {};
    }
    case D::ZLM_PROBE_COLOR: {
        if (!layout)
            return {};
        int flag = 0;
        return Value::lng(int32_t(layout->GetProbeColour(p, flag)));
    }
    case D::ZLM_IS_PROBE_ENABLED:
        if (!layout)
            return {};
        return Value::boolean(layout->IsProbeEnabled(p));
    case D::ZLM_PROBE_POSITION_X:
    case D::ZLM_PROBE_POSITION_Y: {
        if (!layout)
            return {};
        int32_t x = 0, y = 0;
        layout->GetProbePosition(p, &x, &y);
        return Value::lng(member == D::ZLM_PROBE_POSITION_X ? x : y);
    }
    default: return {};
    }
}

Value CQJ_ScriptingObject::probeValues(CProfileDocument& doc, int probe)
{
    if (probe < 1)
        return {};
    const int32_t samples = doc.GetSampleCount();
    std::shared_ptr<qrv::vbs::Array> array;
    try {
        const std::pair<int32_t, int32_t> bounds[] = {{1, samples}};
        array = std::make_shared<qrv::vbs::Array>(std::span(bounds));
    } catch (const ScriptError&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
    CSampleReader reader(doc);
    reader.SelectProbe(probe - 1);
    std::vector<Value>& out = array->data();
    for (int32_t k = 0; k < samples; ++k)
        out[size_t(k)] = Value::single(float(qrv::DecodeTemperature(reader.GetRawReading(k))));
    return Value::array(std::move(array));
}

Value CQJ_ScriptingObject::allProbeValues(CProfileDocument& doc)
{
    const int probes = doc.GetProbeCount();
    const int32_t samples = doc.GetSampleCount();
    if (probes < 0 || samples < 0)
        return {};
    const int32_t rows = samples + 2;
    const int32_t columns = probes + 1;
    std::shared_ptr<qrv::vbs::Array> array;
    try {
        const std::pair<int32_t, int32_t> bounds[] = {{1, rows}, {1, columns}};
        array = std::make_shared<qrv::vbs::Array>(std::span(bounds));
    } catch (const ScriptError&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }

    double start = 0;
    doc.GetDateTime(ZLM_START_RUN_DATE_TIME, start);
    const double intervalDays = double(doc.GetSampleInterval()) / 86400000.0;

    // The first index runs fastest: column c holds rows 1 .. rows contiguously.
    std::vector<Value>& cells = array->data();
    auto cell = [&](int32_t r, int32_t c) -> Value& { return cells[size_t(c - 1) * size_t(rows) + size_t(r - 1)]; };

    CSampleReader reader(doc);
    for (int32_t c = 1; c <= columns; ++c) {
        const int f = c - 1;
        if (f == 0) {
            for (int32_t r = 2; r <= samples + 1; ++r) {
                const double date = start + double(r - 1) * intervalDays;
                try {
                    cell(r, c) = Value::string(qrv::vbs::toString(Value::dbl(date)));
                } catch (const std::bad_alloc&) {
                }
            }
            continue;
        }
        cell(1, c) = Value::string(GetStrProbeName(int16_t(f)));
        reader.SelectProbe(f - 1);
        for (int32_t r = 2; r <= samples + 1; ++r)
            cell(r, c) = Value::dbl(qrv::DecodeTemperature(reader.GetRawReading(r - 2)));
    }
    return Value::array(std::move(array));
}

// --- Writing data items ------------------------------------------------------------------

void CQJ_ScriptingObject::SetVarDocPropertyEx(int16_t member, int16_t subIndex, const Value& value)
{
    if (member < D::ZLM_TEMPERATURE_UNITS || member >= D::kDataInformationCount || !m_pDocument)
        return;
    const int i = subIndex;
    const int p = i - 1;

    if (member == D::ZLM_TEMPERATURE_UNITS) {
        if (auto unit = tryConvert(value, qrv::vbs::toLong))
            m_pDocument->SetTemperatureUnit(*unit);
        return;
    }
    if (member == D::ZLM_TEMPORY_NOTES) {
        if (auto text = tryConvert(value, qrv::vbs::toString)) {
            if (i == 1)
                m_pDocument->SetScriptOutput(m_pDocument->GetScriptOutput() + *text);
            else
                m_pDocument->SetScriptOutput(*text);
        }
        return;
    }

    CProfileDocument* doc = profile();
    if (!doc)
        return;
    switch (member) {
    case D::ZLM_OVEN_START:
        if (auto n = tryConvert(value, qrv::vbs::toLong))
            doc->SetOvenStartSample(*n);
        return;
    case D::ZLM_USER_NOTES: {
        // A value that does not convert stores an empty text.
        const std::string text = tryConvert(value, qrv::vbs::toString).value_or(std::string());
        if (i >= -1 && i <= 99)
            doc->SetInfoText(i + 1, text);
        else if (i >= 100)
            doc->SetDetailText(i - 100, text);
        return;
    }
    case D::ZLM_IS_AIR_PROBE:
        if (auto air = tryConvert(value, qrv::vbs::toBoolean))
            if (CProbeDocument* layout = probeLayout())
                layout->SetAirProbe(p, *air);
        return;
    case D::ZLM_PROBE_LAG:
        if (auto lag = tryConvert(value, qrv::vbs::toLong))
            if (CProbeDocument* layout = probeLayout())
                layout->SetProbeLag(p, *lag);
        return;
    case D::ZLM_PROBE_COLOR:
        if (auto colour = tryConvert(value, qrv::vbs::toLong))
            if (CProbeDocument* layout = doc->GetProbeDocument())
                layout->SetProbeColour(p, 1, qrv::Colour(uint32_t(*colour)));
        return;
    case D::ZLM_IS_PROBE_ENABLED:
        // Only a value that already is a Boolean is taken.
        if (value.type() == qrv::vbs::VT::Boolean)
            if (CProbeDocument* layout = doc->GetProbeDocument())
                layout->SetProbeEnabled(p, value.asBool());
        return;
    case D::ZLM_PROBE_POSITION_X:
    case D::ZLM_PROBE_POSITION_Y:
        if (auto v = tryConvert(value, qrv::vbs::toLong)) {
            if (CProbeDocument* layout = doc->GetProbeDocument()) {
                int32_t x = 0, y = 0;
                layout->GetProbePosition(p, &x, &y);
                if (member == D::ZLM_PROBE_POSITION_X)
                    x = *v;
                else
                    y = *v;
                layout->SetProbePosition(p, x, y);
            }
        }
        return;
    default: return;
    }
}
