// What a profile derives from its readings and its template after it is
// read, downloaded or extended by live readings: the channel names and flags
// of humidity loggers, the dew-point and Delta-T channels, graph events of
// result columns and alarm limits, overlay tolerance bands, the result
// columns that follow from the paint type, parameters of result columns and
// the copying of a template into a profile.
//
// These work on a profile from outside it; the profile document calls them
// from its recalculation, its derived-channel step and its link handling.
#pragma once

#include "data/profilerecords.h"
#include "data/readingword.h"

#include <cstdint>
#include <string>

class CProfileDocument;
class CProfileResults;
class CProbeDocument;
class CResultColumn;
class CSubDocument;
class CTemplateDocument;

// Parameter i (0-3) of a result column for a probe (-1: none) of a document:
// the stored value, or by the parameter's source 1 the paint type's maximum,
// 2 its minimum temperature, 3 (profiles only) the column's maximum
// temperature, 4 (profiles, a probe given) the probe's largest reading over
// the column's zoom range. An engine already made on the profile may be
// handed in so that no second one is built.
int32_t GetResultColumnParameter(const CResultColumn& column, int i, int probe, CSubDocument* document,
                                 CProfileResults* engine = nullptr);

class CProfileChannels {
public:
    // Product feature that enables the dew-point and Delta-T channels.
    static constexpr int kDewPointFeature = 12;

    // Names and flags every channel for the logger kind (1 and 2: humidity
    // layouts); TRUE.
    static bool SetChannelsFromLogger(CProfileDocument& profile, int loggerKind);
    // For logger kinds 1 and 2: the dew-point channel, then the Delta-T channel.
    static void AddDerivedChannels(CProfileDocument& profile);
    static void AddDewPointChannel(CProfileDocument& profile);
    static void AddDeltaTChannel(CProfileDocument& profile);

    // The recalculation steps after the transient events were deleted: the
    // events of the result columns, then the overlay bands.
    static void Recalculate(CProfileDocument& profile);
    static void AddColumnEvents(CProfileDocument& profile);
    // A graph event with style code 0-9 (any other adds nothing), inserted
    // so the list stays ordered by start; false when nothing was added.
    static bool AddEvent(CProfileDocument& profile, bool transient, int probe, double start, double end,
                         const std::string& text, int styleCode);
    // After a download: events of the logger limits and the Delta-T limit,
    // only when the profile has no events yet.
    static void BuildLimitEvents(CProfileDocument& profile);
    static void AddLimitEvents(CProfileDocument& profile, CProfileResults& engine, int temperatureUnit,
                               CProbeDocument* layout, const qrv::CLoggerLimit& limit, bool inverted);
    static void LoadOverlayBands(CProfileDocument& profile);

    // Automatic and default result columns of the first result table.
    static int RemoveAutoResultColumns(CProfileDocument& profile);
    static bool AddPaintTypeResultColumns(CProfileDocument& profile);
    static bool AddAutoResultColumn(CProfileDocument& profile, int table, int position, int32_t value1,
                                    int32_t value2, int titleId);
    static void AddDefaultResultColumn(CProfileDocument& profile, int kind, int k);
    static bool AddDefaultResultColumns(CProfileDocument& profile, int loggerKind);

    // Copies the parts of a template selected by the flag bits (-1 all, also
    // the name; 1, 2, 4 links; 8, 16, 32 overlay lists; 64 result columns;
    // 128 scripts; 256 info texts 0 and 1). A template that cannot be opened
    // changes nothing and, when asked, is reported (string 1302); false then.
    static bool ApplyTemplate(CProfileDocument& profile, bool showMessage, int flags, const std::string& path);
    static bool CopyOverlayList(CTemplateDocument& target, CTemplateDocument& other, int list);

    // The probe's name in the layout, "#n" (n = probe + 1) without one.
    static std::string ProbeName(CProbeDocument* layout, int probe);
};
