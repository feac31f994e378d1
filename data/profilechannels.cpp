/*
 * Turns a profile's recorded readings into what is shown beside them: computed dew point and Delta
 * T channels, time-ordered events, tolerance bands and result columns. Results are written back
 * into the profile, so later steps find earlier ones there. The dew point channel must exist
 * before Delta T, which uses it as its reference. On a growing run a channel is extended from the
 * progress kept in the profile, and built over the whole run when that progress no longer fits.
 * Applying a template copies selected settings, then rebuilds the columns that depend on the paint
 * type.
 */
#include "data/profilechannels.h"

#include "data/documenttype.h"
#include "data/probedocument.h"
#include "data/productdocument.h"
#include "data/profiledocument.h"
#include "data/profileresults.h"
#include "data/resultcolumn.h"
#include "data/resultevents.h"
#include "data/samplereader.h"
#include "data/templatedocument.h"
#include "data/tolerancebanddocument.h"
#include "data/uiservices.h"
#include "platform/file/file.h"
#include "settings/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using qrv::kReadingNoValue;
using qrv::ReadingWord;

namespace {

std::string resourceText(int id, const char* english)
{
    // An empty result counts as a missing resource, so the caller gets the English text instead of
    // a blank label.
    std::string s = qrv::LoadResourceString(id);
    return s.empty() ? std::string(english) : s;
}

std::string formatNumber(const std::string& pattern, long n)
{
    char buf[256];
    // The terminator counts towards the 256 bytes, so longer text is cut at 255 characters.
    std::snprintf(buf, sizeof buf, pattern.c_str(), n);
    return buf;
}

// The first "%s" of a pattern replaced by the text.
std::string fillText(const std::string& pattern, const std::string& text)
{
    // The text is spliced in rather than passed through printf, so a percent sign in a file path
    // stays as it is. Without a placeholder the pattern comes back unchanged and the text is
    // dropped.
    const size_t at = pattern.find("%s");
    return at == std::string::npos ? pattern : pattern.substr(0, at) + text + pattern.substr(at + 2);
}

// The document holding the paint type's blocks (tag 8): a profile holds its
// own copy in its own blocks and is read by key; a template links the file.
CSubDocument* paintHolder(CSubDocument* document)
{
    // This test must come first: a profile is also a CTemplateDocument, so the template test would
    // match it and return the linked file instead of the profile's own copy.
    if (auto* profile = dynamic_cast<CProfileDocument*>(document))
        return profile->GetOwnProductDocument() ? profile : nullptr;
    if (auto* tmpl = dynamic_cast<CTemplateDocument*>(document))
        return tmpl->GetLinkedProductDocument();
    return nullptr;
}

constexpr const char* kDegree = "\xC2\xB0";

// Largest whole-degree difference of the readings to a reference (the dew
// point), with its sign; the first probe wins ties.
ReadingWord deltaT(const ReadingWord* readings, int count, int leftOut, ReadingWord reference)
{
    const double d = qrv::DecodeTemperature(reference);
    // Starting at 0 means a difference below one whole degree is not taken: with 0.9 and -0.4 both
    // truncate to 0 and the result is 0.
    double m = 0;
    for (int k = 0; k < count; ++k) {
        if (k == leftOut)
            continue;
        const ReadingWord w = readings[k];
        // Humidity words and readings without a value are skipped, because their decoded number
        // could not be compared with a temperature.
        if (!qrv::IsValidReading(w) || qrv::ReadingKind(w) != qrv::kReadingKindTemperature)
            continue;
        const double diff = qrv::DecodeTemperature(w) - d;
        // Only the comparison truncates; the fraction is kept in m. For 5.2 followed by -5.9 both
        // sides give 5, so 5.2 stays; a later -6.1 gives 6 and replaces it.
        if (std::fabs(std::trunc(diff)) > std::fabs(std::trunc(m)))
            m = diff;
    }
    return qrv::EncodeTemperature(m);
}

// An invalid input word is returned as it is, air before humidity, so the dew point carries the
// same special word as the reading that prevented it.
ReadingWord dewPointOf(ReadingWord air, ReadingWord humidity)
{
    if (!qrv::IsValidReading(air))
        return air;
    if (!qrv::IsValidReading(humidity))
        return humidity;
    return qrv::EncodeTemperature(qrv::DewPoint(qrv::DecodeHumidity(humidity), qrv::DecodeTemperature(air)));
}

// A live poll: a derived channel already built on this growing run is
// extended over the rows added since, instead of being built again over the
// whole run. The rows whose readings come from later samples (a probe with a
// negative shift) are built again as well. `value` gives the channel's
// reading at a row (on a growing run the row is the sample). False when the
// channel has to be built over the whole run.
template <class RowValue>
bool extendLiveChannel(CProfileDocument& profile, int which, int channel, const std::vector<int>& probes,
                       RowValue value)
{
    // The negative index is rejected before IsComputedProbe is asked. A finished run is refused,
    // so its channels are built over the whole profile.
    if (!profile.IsGrowing() || channel < 0 || !profile.IsComputedProbe(channel))
        return false;
    auto& progress = profile.GetDerivedChannelProgress(which);
    const int32_t rows = profile.GetRowCount();
    const int32_t samples = profile.GetSampleCount();
    // The stored progress must belong to this channel and sample interval, and must not be ahead
    // of the run. Rows must equal samples, because `value` is called with a row number that it
    // uses as a sample number.
    if (progress.probe != channel || progress.interval != profile.GetSampleInterval() || progress.rows < 1 ||
        progress.rows > rows || rows != samples)
        return false;
    size_t have = 0;
    for (const auto& b : profile.GetAsynchBlocks())
        if (b.m_Probe == channel)
            have += b.SampleCount();
    // Row 0 lives in the regular samples and the later rows in the asynchronous block, so a
    // channel built over 100 rows must hold 99 block samples. Any other number means the stored
    // progress does not describe this channel.
    if (have != size_t(progress.rows - 1))
        return false;
    int64_t lag = 0;
    // A shift of -3 makes a row depend on a sample three places later, so the last three rows
    // built before may have lacked their input. Positive shifts leave the lag at 0.
    for (const int k : probes)
        lag = std::max<int64_t>(lag, -int64_t(profile.GetProbeShift(k)));
    // With 100 rows built, a lag of 3 and 110 rows now, rows 97 to 109 are computed, 13 in all.
    // The lower bound of 1 keeps row 0 out of the block.
    const int32_t from = int32_t(std::max<int64_t>(1, int64_t(progress.rows) - lag));
    CSampleReader times(profile);
    std::vector<qrv::AsynchSample> tail;
    tail.reserve(size_t(rows - from));
    for (int32_t r = from; r < rows; ++r) {
        int64_t hundredths = 0;
        int32_t ms = 0;
        times.GetRowTimeSplit(r, hundredths, ms);
        // A factor of 10 turns hundredths of a second into milliseconds. The row's separate `ms`
        // part is not used.
        tail.push_back({hundredths * 10, value(r)});
    }
    // The regular samples: sample 0's value, no value after it.
    ReadingWord* buffer = nullptr;
    if (profile.AllocateProbe(channel, buffer) && buffer) {
        if (samples > 0)
            buffer[0] = value(0);
        // Only the part added since the last build is blanked. Both bounds are at least 1, so
        // sample 0, written just above, survives and the range cannot run backwards.
        std::fill(buffer + std::max<int32_t>(1, progress.rows), buffer + std::max<int32_t>(1, samples),
                  kReadingNoValue);
    }
    // The buffer is given back whenever one was handed out, even if AllocateProbe reported
    // failure.
    if (buffer)
        profile.FreeProbe(channel, buffer, false);
    // The block begins at row 1, so row `from` sits at position from - 1. In the example above, 96
    // samples stay in front and the 13 new ones follow.
    profile.ExtendAsynchBlock(channel, 0, 1, from - 1, int32_t(tail.size()), tail.data());
    // Progress moves on only after the block was extended, so the next poll starts from what is
    // really stored.
    progress.rows = rows;
    return true;
}

// Remembers how far a channel was built, for the next live poll.
void noteChannelBuilt(CProfileDocument& profile, int which, int channel)
{
    auto& progress = profile.GetDerivedChannelProgress(which);
    // Cleared first, so that a finished run or a negative channel leaves no progress from an
    // earlier build for extendLiveChannel to pick up.
    progress = {};
    if (profile.IsGrowing() && channel >= 0) {
        progress.probe = channel;
        progress.rows = profile.GetRowCount();
        progress.interval = profile.GetSampleInterval();
    }
}

// A derived channel over the whole profile: `valueAt(readingOf)` gives its
// value from the readings of one row (readingOf(k) is probe k's reading
// there), for every sample and, on a profile with asynchronous readings, for
// every later row. Written over the computed probe `existing` that holds it,
// or added as a computed probe that `made(index)` marks and names.
template <class ValueAt, class Made>
void buildChannel(CProfileDocument& profile, CSampleReader& reader, int which, int existing, ValueAt valueAt,
                  Made made)
{
    const int32_t samples = profile.GetSampleCount();
    const int32_t rows = profile.GetRowCount();
    // The comparison is with the capacity, not the sample count, so a growing run with spare
    // capacity is also written as a block. extendLiveChannel depends on that form when it counts
    // the block samples.
    const bool merged = rows != profile.GetSampleCapacity();
    // Samples that are not filled below keep the no-value word, so they cannot show up as
    // readings.
    std::vector<ReadingWord> values(size_t(std::max<int32_t>(samples, 0)), kReadingNoValue);
    std::vector<qrv::AsynchSample> asynch;
    if (merged) {
        for (int32_t r = 1; r < rows; ++r) {
            int64_t hundredths = 0;
            int32_t ms = 0;
            reader.GetRowTimeSplit(r, hundredths, ms);
            asynch.push_back({hundredths * 10, valueAt([&](int k) { return reader.GetReadingAt(r, k); })});
        }
    }
    // On a merged profile just sample 0 goes into the regular samples, the other rows into the
    // timed block. With 500 samples and 620 rows that is 1 regular value and 619 block samples.
    // Otherwise the shorter of both counts bounds the loop, so neither the rows nor `values` are
    // overrun.
    const int32_t regular = merged ? std::min<int32_t>(1, samples) : std::min(rows, samples);
    for (int32_t s = 0; s < regular; ++s)
        values[size_t(s)] = valueAt([&](int k) { return reader.GetProbeReading(k, s); });

    // The channel is overwritten in place, so its index, name and mark stay valid and `made` is
    // not called.
    if (existing >= 0) {
        ReadingWord* buffer = nullptr;
        if (profile.AllocateProbe(existing, buffer) && buffer)
            std::copy(values.begin(), values.end(), buffer);
        if (buffer)
            profile.FreeProbe(existing, buffer, false);
        if (merged)
            profile.AddAsynchBlock(existing, 0, 1, int32_t(asynch.size()), asynch.data());
        noteChannelBuilt(profile, which, existing);
        return;
    }
    const int index = profile.AddComputedProbe(values.data(), samples);
    // If no probe could be added there is no channel to mark, name or remember, so the profile's
    // progress is left alone.
    if (index < 0)
        return;
    made(index);
    noteChannelBuilt(profile, which, index);
    if (merged)
        profile.AddAsynchBlock(index, 0, 1, int32_t(asynch.size()), asynch.data());
}

}  // namespace

// A column parameter is either the number stored in the column or is taken from the paint type or
// the measured maxima. Whenever the source cannot be reached (no document, wrong document type, no
// paint type, no single probe) the stored number is the answer.
int32_t GetResultColumnParameter(const CResultColumn& column, int i, int probe, CSubDocument* document,
                                 CProfileResults* engine)
{
    const int32_t value = column.GetParameter(i);
    if (i < 0 || i > 2 || !document)
        return value;
    switch (column.GetParameterSource(i)) {
    case CResultColumn::kSourcePaintMaximum:
    case CResultColumn::kSourcePaintMinimum: {
        CSubDocument* paint = paintHolder(document);
        if (!paint)
            return value;
        // Keeps the modified state of the paint holder across the read, so that evaluating a
        // column does not count as an edit.
        CSubDocument::PreserveModified keep(*paint);
        return paint->GetLongValue(8, 1,
                                   column.GetParameterSource(i) == CResultColumn::kSourcePaintMaximum
                                       ? CProductDocument::kMaxTemperature
                                       : CProductDocument::kMinTemperature,
                                   0);
    }
    case CResultColumn::kSourceColumnMaximum:
    case CResultColumn::kSourceProbeMaximum: {
        auto* profile = dynamic_cast<CProfileDocument*>(document);
        if (!profile)
            return value;
        const bool probeMaximum = column.GetParameterSource(i) == CResultColumn::kSourceProbeMaximum;
        // A probe of -1 names no single probe, so a probe maximum cannot be formed. A column
        // maximum does not use `probe` and goes on.
        if (probeMaximum && probe == -1)
            return value;
        std::unique_ptr<CProfileResults> own;
        // A caller's engine is reused only if it works on this very profile; otherwise its maxima
        // would come from other readings. The local engine is owned by `own` and lives until the
        // return.
        if (!engine || &engine->GetProfile() != profile) {
            own = std::make_unique<CProfileResults>(*profile);
            engine = own.get();
        }
        if (!probeMaximum)
            return int32_t(engine->GetColumnMaximumTemperature(column));
        int32_t start = 0, end = 0;
        // The probe maximum is searched only within the column's zoom range, not over the whole
        // run.
        profile->GetZoomRange(column.GetZoomRange(), start, end);
        return int32_t(engine->GetProbeMaximum(start, end, probe));
    }
    default: return value;
    }
}

// --- Channels of humidity loggers ----------------------------------------------------

bool CProfileChannels::SetChannelsFromLogger(CProfileDocument& profile, int loggerKind)
{
    CProbeDocument* layout = profile.GetProbeDocument();
    // Without a layout there is nothing to name or mark, which counts as success. The logger kind
    // is then not stored either.
    if (!layout)
        return true;
    const bool humidity = loggerKind == 1 || loggerKind == 2;
    if (humidity) {
        layout->SetDisplayFlags(1);
        layout->SetLayoutValue(7, 0);
        // AddDerivedChannels reads this value later; without it no dew point or Delta T channel
        // would be added.
        profile.SetInfo(ZLM_LOGGER_KIND, loggerKind);
    }
    const int n = profile.GetProbeCount();
    for (int ch = 0; ch < n; ++ch) {
        std::string name;
        int kind = 1;
        bool airChannel = false, special = false;
        // -1 means that the layout's colour is left as it is, which holds for channels from the
        // sixth on and for other loggers.
        int32_t colour = -1;
        if (!humidity) {
            name = formatNumber(resourceText(1033, "Probe #%d"), ch + 1);
        } else if (ch == 0 || ch == 1) {
            // The two kinds have their first channels swapped: kind 1 has air temperature on
            // channel 0 and humidity on 1, kind 2 humidity on 0 and air on 1.
            const bool humidityHere = (loggerKind == 1) == (ch == 1);
            name = humidityHere ? "RH %" : std::string("T.air") + kDegree;
            kind = humidityHere ? 3 : 1;
            airChannel = !humidityHere;
            special = true;
            colour = humidityHere ? 0xFF3232 : 0x3232FF;
        } else {
            // Kind 1 numbers its remaining channels from 1, so channel 2 becomes TC1 and channel 3
            // TC2. Kind 2 gives them one common name.
            name = loggerKind == 1 ? formatNumber(std::string("TC%ld") + kDegree, ch - 1) : std::string("Te") + kDegree;
            if (ch == 2)
                colour = 0x000000;
            else if (ch == 3)
                colour = 0xC0C0C0;
            else if (ch == 4)
                colour = 0xC080FF;
        }
        layout->SetProbeName(ch, name);
        layout->SetChannelKind(ch, kind);
        layout->SetAirTemperatureChannel(ch, airChannel);
        layout->SetSpecialChannel(ch, special);
        layout->SetAirProbe(ch, humidity);
        // The test includes 0, because 0 is the colour given to channel 2.
        if (colour >= 0)
            layout->SetProbeColour(ch, 1, qrv::Colour(colour));
    }
    return true;
}

void CProfileChannels::AddDerivedChannels(CProfileDocument& profile)
{
    const int32_t kind = profile.GetInfo(ZLM_LOGGER_KIND);
    if (kind != 1 && kind != 2)
        return;
    // The order matters: AddDeltaTChannel looks for the probe marked here and does nothing if
    // there is none.
    AddDewPointChannel(profile);
    AddDeltaTChannel(profile);
}

void CProfileChannels::AddDewPointChannel(CProfileDocument& profile)
{
    if (!qrv::HasProductFeature(kDewPointFeature))
        return;
    CProbeDocument* layout = profile.GetProbeDocument();
    if (!layout)
        return;
    const int n = profile.GetProbeCount();
    int air = -1, humidity = -1, existing = -1;
    {
        CSubDocument::PreserveModified keep(profile);
        // If several probes match a role, the last one is used. The loop also finds a dew point
        // channel from an earlier pass, which is then rewritten instead of added again.
        for (int p = 0; p < n; ++p) {
            if (layout->IsAirTemperatureChannel(p))
                air = p;
            else if (layout->IsChannelKind(p, 3))
                humidity = p;
            if (profile.IsDewPointProbe(p))
                existing = p;
        }
    }
    // A layout without marked channels falls back to channels 0 and 1, the order used by logger
    // kind 1.
    if (air < 0)
        air = 0;
    if (humidity < 0)
        humidity = 1;
    // Guards the fallback as well: if the chosen probe does not hold humidity readings, no dew
    // point is computed from it.
    if (!profile.ProbeHasReadingKind(humidity, qrv::kReadingKindHumidity))
        return;
    if (existing >= 0 && profile.IsGrowing()) {
        CSampleReader airReader(profile, air), humidityReader(profile, humidity);
        // Both source probes are passed so that their negative shifts widen the part that is built
        // again. If the extension is refused, control falls through to the full build below.
        if (extendLiveChannel(profile, 0, existing, {air, humidity}, [&](int32_t r) {
                return dewPointOf(airReader.GetReading(r), humidityReader.GetReading(r));
            }))
            return;
    }

    CProfileResults engine(profile);
    buildChannel(
        profile, engine.GetReader(), 0, existing,
        [&](auto readingOf) { return dewPointOf(readingOf(air), readingOf(humidity)); },
        [&](int index) {
            // The mark is how later calls recognise the channel, both for rebuilding it and as the
            // Delta T reference. The name is only for display.
            profile.MarkDewPointProbe(index);
            if (CProbeDocument* l = profile.GetProbeDocument()) {
                l->SetProbeName(index, std::string(humidity == 0 ? "Td" : "Tdew") + kDegree);
                l->SetSpecialChannel(index, true);
            }
        });
}

void CProfileChannels::AddDeltaTChannel(CProfileDocument& profile)
{
    if (!qrv::HasProductFeature(kDewPointFeature) || profile.GetInfo(ZLM_DELTA_T_CHECKED) == 0)
        return;
    CProbeDocument* layout = profile.GetProbeDocument();
    const int n = profile.GetProbeCount();
    int reference = -1, leftOut = -1;
    {
        CSubDocument::PreserveModified keep(profile);
        for (int p = 0; p < n; ++p) {
            // The dew point channel also takes part in the comparison, but its difference to
            // itself is 0 and so can never become the largest.
            if (profile.IsDewPointProbe(p))
                reference = p;
            if (layout && layout->IsAirProbe(p) && layout->IsChannelKind(p, 1))
                leftOut = p;
        }
    }
    if (reference < 0)
        return;
    const int existing = profile.GetDeltaTProbe();
    // Delta T of one row of `count` probes; the channel being rebuilt takes
    // no part in its own comparison.
    std::vector<ReadingWord> row;
    auto deltaOfRow = [&](int count, auto readingOf) -> ReadingWord {
        const ReadingWord d = readingOf(reference);
        // Without a valid dew point there is nothing to compare with, so the row gets no value
        // rather than a difference of 0.
        if (!qrv::IsValidReading(d))
            return kReadingNoValue;
        row.resize(size_t(count));
        for (int k = 0; k < count; ++k)
            row[size_t(k)] = k == existing ? kReadingNoValue : readingOf(k);
        return deltaT(row.data(), count, leftOut, d);
    };
    if (existing >= 0 && profile.IsGrowing()) {
        CSampleReader live(profile);
        live.LoadAllProbes();
        const int count = live.GetProbeCount();
        // Delta T depends on all loaded probes, so a negative shift of any one of them decides how
        // many rows are built again.
        std::vector<int> all(static_cast<size_t>(count), 0);
        for (int k = 0; k < count; ++k)
            all[size_t(k)] = k;
        if (extendLiveChannel(profile, 1, existing, all, [&](int32_t r) {
                return deltaOfRow(count, [&](int k) { return live.GetProbeReading(k, r); });
            }))
            return;
    }

    CProfileResults engine(profile);
    CSampleReader& reader = engine.GetReader();
    reader.LoadAllProbes();
    // The count is taken before buildChannel adds the new probe, so a first build compares only
    // the probes that existed before it.
    const int readerProbes = reader.GetProbeCount();
    auto valueAt = [&](auto readingOf) { return deltaOfRow(readerProbes, readingOf); };
    buildChannel(profile, reader, 1, existing, valueAt, [&](int index) {
        // The index is stored in the profile, so the next pass finds it through GetDeltaTProbe and
        // rewrites this channel instead of adding a second one.
        profile.SetDeltaTProbe(index);
        if (CProbeDocument* l = profile.GetProbeDocument()) {
            l->SetProbeName(index, std::string("Delta T") + kDegree);
            l->SetSpecialChannel(index, true);
            l->SetProbeColour(index, 1, qrv::Colour(0x400080));
        }
    });
}

// --- Events ------------------------------------------------------------------------------

std::string CProfileChannels::ProbeName(CProbeDocument* layout, int probe)
{
    std::string name;
    if (layout) {
        layout->GetProbeName(probe, name);
        if (!name.empty())
            return name;
    }
    // Probe indexes count from 0 but are shown from 1: an unnamed probe 0 becomes "#1".
    return "#" + std::to_string(probe + 1);
}

bool CProfileChannels::AddEvent(CProfileDocument& profile, bool transient, int probe, double start, double end,
                                const std::string& text, int styleCode)
{
    qrv::CGraphEvents e;
    // An unknown style code ends the call before the list is touched, so a false return means that
    // no event was added.
    if (!e.ApplyStyleCode(styleCode))
        return false;
    e.m_Transient = transient ? 2 : 0;
    e.m_Start = start;
    e.m_End = end;
    e.m_Text = text;
    e.m_Probe = uint16_t(probe);
    e.m_ShowLabel = false;
    e.m_ShowMark = 1;
    auto& events = profile.GetEvents();
    // Keeps the list ordered by start, provided it was so before. Equal starts keep their order of
    // arrival: with starts 10, 20 and 30, another 20 goes between 20 and 30.
    const auto at = std::find_if(events.begin(), events.end(), [&](const qrv::CGraphEvents& x) { return x.m_Start > start; });
    events.insert(at, std::move(e));
    return true;
}

void CProfileChannels::Recalculate(CProfileDocument& profile)
{
    // This step appends its events without looking for earlier ones, whereas LoadOverlayBands
    // returns at once when the band list is already filled.
    AddColumnEvents(profile);
    LoadOverlayBands(profile);
}

void CProfileChannels::AddColumnEvents(CProfileDocument& profile)
{
    CSubDocument::PreserveModified keep(profile);
    // Option 4 holds the number of result columns in table 0; further tables use the options after
    // it.
    const int columns = profile.GetOption(4);
    if (columns <= 0)
        return;
    const int unit = profile.GetTemperatureUnit();
    CProbeDocument* layout = profile.GetProbeDocument();
    std::unique_ptr<CProfileResults> engine;
    const int probes = profile.GetProbeCount();
    for (int i = 0; i < columns; ++i) {
        CResultColumn column;
        std::string title;
        if (!profile.GetResultColumnTitle(0, i, column, title, unit, 0))
            continue;
        const int style = column.GetEventStyle();
        if (style <= 0)
            continue;
        // The engine is created for the first column that has an event style and is shared by the
        // rest, so a profile without such columns does not pay for it.
        if (!engine)
            engine = std::make_unique<CProfileResults>(profile);
        for (int p = 0; p < probes; ++p) {
            qrv::CResultEventList list;
            engine->BuildColumnEvents(column, p, unit, ProbeName(layout, p), title, list);
            // These events are marked transient, unlike those of AddLimitEvents, since they are
            // derived from the columns.
            for (const auto& e : list)
                AddEvent(profile, true, p, e.m_Start, e.m_End, e.m_Text, style);
        }
    }
}

void CProfileChannels::BuildLimitEvents(CProfileDocument& profile)
{
    // Limit events are built only into an empty list, so a second call, or a profile that already
    // has events, gets no duplicates.
    if (!profile.GetEvents().empty())
        return;
    CProfileResults engine(profile);
    int unit = 0;
    int32_t deltaLimit = 0, checked = 0;
    {
        CSubDocument::PreserveModified keep(profile);
        unit = profile.GetTemperatureUnit();
        deltaLimit = profile.GetInfo(ZLM_DELTA_T_LIMIT);
        checked = profile.GetInfo(ZLM_DELTA_T_CHECKED);
    }
    CProbeDocument* layout = profile.GetProbeDocument();
    const qrv::CLoggerLimitList limits = profile.GetLoggerLimits();
    for (const auto& limit : limits)
        AddLimitEvents(profile, engine, unit, layout, limit, false);
    qrv::CLoggerLimit delta;
    delta.m_Enabled = checked == 1;
    delta.m_Probe = 4;
    delta.m_High = ReadingWord(deltaLimit);
    // The low limit mirrors the high one, because a difference can go either way: a high limit of
    // 3 degrees gives a low limit of -3. The negation is done on the decoded temperature, not on
    // the reading word.
    delta.m_Low = qrv::EncodeTemperature(-qrv::DecodeTemperature(ReadingWord(deltaLimit)));
    delta.m_PenStyle = 0;
    AddLimitEvents(profile, engine, unit, layout, delta, true);
}

void CProfileChannels::AddLimitEvents(CProfileDocument& profile, CProfileResults& engine, int unit,
                                      CProbeDocument* layout, const qrv::CLoggerLimit& limit, bool inverted)
{
    if (!limit.m_Enabled)
        return;
    qrv::CResultEventList list;
    // The engine collects the events in a separate list first; they are then inserted one by one
    // so that AddEvent can place each by its start time. The limit's pen style serves as the style
    // code.
    engine.CheckLimit(limit, unit, ProbeName(layout, limit.m_Probe), list, inverted);
    for (const auto& e : list)
        AddEvent(profile, false, limit.m_Probe, e.m_Start, e.m_End, e.m_Text, limit.m_PenStyle);
}

namespace {

// The files whose bands are being loaded right now, outermost first: a band
// file is a profile that loads its own bands when it is read, so a file that
// lists itself, or a cycle of files, would otherwise open without end.
std::vector<std::string>& bandChain()
{
    // A single list for the process, because each nested load runs through its own profile object
    // and could not otherwise see the files opened further out.
    static std::vector<std::string> chain;
    return chain;
}

// Deepest nesting of band files: a chain of distinct files longer than this
// is cut as well.
constexpr size_t kMaxBandNesting = 16;

std::string samePathKey(const std::string& path)
{
    std::error_code error;
    // Makes different spellings of one file compare equal, such as "a/../b" and "b", and accepts a
    // path whose last parts do not exist. If resolving fails, the path is only tidied as text.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
    return error ? std::filesystem::path(path).lexically_normal().string() : canonical.string();
}

}  // namespace

void CProfileChannels::LoadOverlayBands(CProfileDocument& profile)
{
    auto& bands = profile.GetOverlayDocuments();
    // Bands are loaded once; a filled list is left untouched until something empties it.
    if (!bands.empty())
        return;
    CSubDocument::PreserveModified keep(profile);
    // The count comes from the document, so it is bounded: a negative number gives no bands and a
    // huge one at most 4096.
    const int count = std::clamp(profile.GetOverlayFileCount(2), 0, 4096);
    auto& chain = bandChain();
    // The outermost profile is never pushed on the chain, so its own path has to be compared
    // separately to catch a file that lists itself.
    const std::string own = profile.GetPath().empty() ? std::string() : samePathKey(profile.GetPath());
    for (int i = 0; i < count; ++i) {
        auto band = std::make_unique<CToleranceBandDocument>();
        std::string path;
        profile.GetOverlayFile(2, i, path);
        std::string expanded = path;
        profile.ExpandPath(expanded);
        if (!expanded.empty() && band->GetPath() != expanded) {
            const std::string key = samePathKey(expanded);
            if (key == own || std::find(chain.begin(), chain.end(), key) != chain.end()) {
                // The band stays empty, as a band whose file cannot be read.
                std::fprintf(stderr,
                             "Tolerance band \"%s\" skipped: it is already being opened (its overlay files form a "
                             "cycle)\n",
                             expanded.c_str());
            } else if (chain.size() >= kMaxBandNesting) {
                std::fprintf(stderr, "Tolerance band \"%s\" skipped: band files nested more than %zu deep\n",
                             expanded.c_str(), kMaxBandNesting);
            } else {
                struct Entry {
                    std::vector<std::string>& chain;
                    ~Entry() { chain.pop_back(); }
                };
                // The key must be on the chain before Open, because opening the band can lead back
                // into this method for the band's own list.
                chain.push_back(key);
                // The destructor takes the key off again when the block ends, even by an
                // exception. Without that, the same file listed a second time would be mistaken
                // for a cycle.
                const Entry entry{chain};
                band->Open(expanded, kDocToleranceBand);  // a file error leaves the band empty
            }
        }
        // A band is added even when it was skipped or could not be read, so band i still belongs
        // to overlay file i.
        bands.push_back(std::move(band));
    }
}

// --- Result columns -----------------------------------------------------------------------

int CProfileChannels::RemoveAutoResultColumns(CProfileDocument& profile)
{
    const int count = profile.GetOption(4);
    // Stays -1 when no automatic column was found; in that case the document is not written to at
    // all.
    int firstRemoved = -1;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        CResultColumn column;
        std::string title;
        profile.GetResultColumn(0, i, column, title);
        if (column.GetAutomatic() != 0) {
            if (firstRemoved < 0)
                firstRemoved = i;
            continue;
        }
        // Kept columns move down over removed ones. For manual, automatic, manual, column 2 is
        // written to place 1, the count becomes 2 and the method returns 1.
        if (kept != i)
            profile.SetResultColumn(0, kept, column, title);
        ++kept;
    }
    if (kept != count) {
        // After the move the last places still hold old copies, so their blocks are removed before
        // the count is lowered.
        for (int i = kept; i < count; ++i)
            profile.RemoveBlocks(14, i);
        profile.SetOption(4, kept);
    }
    return firstRemoved;
}

bool CProfileChannels::AddPaintTypeResultColumns(CProfileDocument& profile)
{
    // Removing the automatic columns first lets this method be called repeatedly without piling
    // them up. It also happens when the profile has no paint type, so columns of a former one
    // disappear.
    RemoveAutoResultColumns(profile);
    std::string link;
    profile.GetLinkPath(CTemplateDocument::kLinkProduct, link);
    if (!profile.GetOwnProductDocument() || link.empty())
        return true;
    int32_t model = 0;
    ReadingWord lower = 0, upper = 0;
    std::vector<qrv::cure::CurePoint> points;
    qrv::cure::ReadPaintType(profile, model, lower, upper, points);
    // One column per cure point: its temperature becomes the parameter and its time the duration.
    for (const auto& point : points)
        AddAutoResultColumn(profile, 0, 0, int32_t(point.temperature), point.hundredths, 1260);
    CResultColumn cure;
    cure.SetKind(14);
    cure.SetZoomRange(-2);
    cure.SetByte21(1);
    cure.SetAutomatic(1);
    // The count is read only now, because each cure point column above has raised it. The cure
    // column therefore comes last.
    const int n = profile.GetOption(4);
    profile.SetResultColumn(0, n, cure, resourceText(1299, "Cure"));
    profile.SetOption(4, n + 1);
    return true;
}

bool CProfileChannels::AddAutoResultColumn(CProfileDocument& profile, int table, int, int32_t value1, int32_t value2,
                                           int titleId)
{
    CResultColumn column;
    column.SetKind(10);
    column.SetZoomRange(-2);
    column.SetByte21(1);
    column.SetByte22(1);
    column.SetParameter(0, value1);
    column.SetDuration(0, value2);
    // Marks the column for RemoveAutoResultColumns, which deletes it when the paint type's columns
    // are rebuilt.
    column.SetAutomatic(1);
    // Each table keeps its count in its own option, 4 for table 0 and 5 for table 1. The old count
    // is the new column's index, so the column is appended.
    const int n = profile.GetOption(4 + table);
    profile.SetResultColumn(table, n, column, resourceText(titleId, titleId == 1260 ? "$A1@$P1$T" : ""));
    profile.SetOption(4 + table, n + 1);
    return true;
}

void CProfileChannels::AddDefaultResultColumn(CProfileDocument& profile, int kind, int k)
{
    static const char* kTitles[] = {"Max. Value", "Time of Max.", "Min. Value", "Time of Min.", "St.dev.", "Average"};
    CResultColumn column;
    column.SetKind(kind);
    column.SetZoomRange(-2);
    column.SetByte21(1);
    column.SetByte22(1);
    // Not automatic, so these columns survive a later rebuild of the paint type's columns.
    column.SetAutomatic(0);
    const int n = profile.GetOption(4);
    // k selects the resource and its fallback alike: k = 4 gives resource 1362 or "St.dev.".
    // Outside 0 to 5 the fallback is empty.
    profile.SetResultColumn(0, n, column, resourceText(1358 + k, k >= 0 && k < 6 ? kTitles[k] : ""));
    profile.SetOption(4, n + 1);
}

bool CProfileChannels::AddDefaultResultColumns(CProfileDocument& profile, int loggerKind)
{
    if (loggerKind != 1 && loggerKind != 2)
        return true;
    // The order must match kTitles in AddDefaultResultColumn, since k indexes both: place 4 pairs
    // kind 18 with "St.dev.".
    static const int kKinds[] = {0, 1, 2, 3, 18, 4};
    for (int k = 0; k < 6; ++k)
        AddDefaultResultColumn(profile, kKinds[k], k);
    return true;
}

// --- Templates -----------------------------------------------------------------------------

bool CProfileChannels::CopyOverlayList(CTemplateDocument& target, CTemplateDocument& other, int list)
{
    const int count = std::clamp(other.GetOverlayFileCount(list), 0, 4096);
    // The old list is reset before the entries are written, and the final count is set after them.
    target.SetOverlayFileCount(list, 0);
    for (int n = 0; n < count; ++n) {
        std::string path;
        other.GetOverlayFile(list, n, path);
        target.SetOverlayFile(list, n, path);
    }
    target.SetOverlayFileCount(list, count);
    return true;
}

bool CProfileChannels::ApplyTemplate(CProfileDocument& profile, bool showMessage, int flags, const std::string& path)
{
    // A template the user did not choose (the default template of a live
    // start or a download) that is not there is simply not applied.
    if (!showMessage && !qrv::isRegularFile(path))
        return false;
    // The template is opened as a separate document before the profile is changed, so a failed
    // open leaves the profile as it was.
    CTemplateDocument source(profile.GetOwner());
    if (!source.Open(path, kDocTemplate)) {
        if (showMessage)
            qrv::Ui().MessageBox(
                fillText(resourceText(1302, "Template \"%s\" was not found. Select a template."), path), {},
                qrv::MB_OK | qrv::MB_ICONWARNING);
        return false;
    }
    // With -1 every bit is set, so all parts below are copied too. The name is taken only then,
    // not when single parts are chosen.
    if (flags == -1)
        profile.CTemplateDocument::SetName(source.GetName());  // the template's name, not the run's
    for (int link = 0; link < 3; ++link) {
        // Bits 1, 2 and 4 select the three links, and 8, 16 and 32 the three overlay lists; list
        // 1, for example, is tested with 8 << 1 = 16.
        if (flags & (1 << link)) {
            std::string linkPath;
            source.GetLinkPath(link, linkPath);
            profile.SetLink(link, linkPath);
        }
    }
    for (int list = 0; list < 3; ++list)
        if (flags & (8 << list))
            CopyOverlayList(profile, source, list);
    if (flags & 64) {
        for (int table = 0; table < CTemplateDocument::kResultTables; ++table) {
            const int count = std::clamp(source.GetOption(4 + table), 0, 4096);
            for (int n = 0; n < count; ++n) {
                CResultColumn column;
                std::string title;
                source.GetResultColumn(table, n, column, title);
                profile.SetResultColumn(table, n, column, title);
            }
            // The count is written after the columns, so a shorter template list also hides the
            // profile's surplus columns.
            profile.SetOption(4 + table, count);
        }
        // Runs after the copy, because the template may bring automatic columns of its own. They
        // are replaced by ones from this profile's paint type, whose link may just have been set
        // above.
        AddPaintTypeResultColumns(profile);
    }
    if (flags & 128) {
        for (int n = 0; n < 5; ++n) {
            // Only scripts present in the template are copied; for the others the profile keeps
            // its own text instead of being given an empty one.
            if (source.FindBlock(15, n)) {
                std::string text;
                source.GetScriptText(n, text);
                profile.SetScriptText(n, text);
            }
        }
    }
    if (flags & 256) {
        for (int n = 0; n < 2; ++n) {
            // As with the scripts, an info text missing from the template leaves the profile's
            // text in place.
            if (source.FindBlock(21, n)) {
                const std::string text = source.GetStringValue(21, n);
                profile.SetInfoText(n, text);
            }
        }
    }
    return true;
}
