/*
 * Maps numeric help context ids to pages of the manual through one constant table and two lookups
 * over it. HelpTopics() owns the table, which is built on the first call and then shared by all
 * callers. IsKnownHelpContext() and HelpPageOf() both walk it from the start and compare ids, so
 * the entries need no sorting. An id without an entry is no error: it leads to the contents page.
 */
#include "ui/common/helptopics.h"

#include <algorithm>

namespace qrv {

namespace {

// The fallback answer of HelpPageOf(). Like the page names in the table it is a bare file name
// without a folder.
constexpr char kContents[] = "index.html";

}  // namespace

// The table is a function-local static, so the returned reference stays valid after the call and
// callers may keep it while the program runs.
const std::vector<HelpTopic>& HelpTopics()
{
    // Keep each id unique: with two entries for one id, HelpPageOf() would answer with the first
    // and never reach the second. Several ids may share a page, as 72160 and 72170 both lead to
    // ovens.html. The texts in the third column take no part in the lookups below.
    static const std::vector<HelpTopic> topics = {
        // Modes (the main frame pushes the mode's context on a switch).
        {72150, "ovens.html", "mode: ovens"},
        {72210, "oven-setups.html", "mode: oven set-ups"},
        {72260, "probe-layouts.html", "mode: probe layouts"},
        {41690, "paint-types.html", "mode: paint types"},
        {72380, "templates.html", "mode: templates"},
        {41720, "profiles.html", "mode: profiles"},
        {72440, "tolerance-bands.html", "mode: tolerance bands"},
        {72470, "cure-curves.html", "mode: reference cure curves"},
        // Oven editor pages.
        {72160, "ovens.html", "oven: General"},
        {72170, "ovens.html", "oven: Zone details"},
        {72180, "ovens.html", "oven: Control details"},
        {72190, "ovens.html", "oven: Controls available"},
        {72200, "ovens.html", "oven: Description"},
        // Oven set-up editor pages.
        {72220, "oven-setups.html", "oven set-up: General"},
        {72230, "oven-setups.html", "oven set-up: Line speed"},
        {72240, "oven-setups.html", "oven set-up: Controls settings"},
        {72250, "oven-setups.html", "oven set-up: Description"},
        // Probe layout editor pages.
        {72270, "probe-layouts.html", "probe layout: General"},
        {72280, "probe-layouts.html", "probe layout: Image"},
        {72290, "probe-layouts.html", "probe layout: Details"},
        {72300, "probe-layouts.html", "probe layout: Colours"},
        {72310, "probe-layouts.html", "probe layout: Gridlines"},
        // Paint-type editor pages.
        {72330, "paint-types.html", "paint type: General"},
        {72340, "paint-types.html", "paint type: Cure"},
        {72370, "paint-types.html", "paint type: Time above constraints"},
        // Template editor pages.
        {72390, "templates.html", "template: Links"},
        {72400, "templates.html", "template: Overlay"},
        {72410, "templates.html", "template: Results"},
        {72420, "templates.html", "template: Notes"},
        // Profile sheet pages.
        {61990, "profile-sheet.html", "profile sheet: Results (and Limits)"},
        {62000, "profile-sheet.html", "profile sheet: Notes"},
        {62010, "profile-sheet.html", "profile sheet: Details"},
        {62020, "profile-sheet.html", "profile sheet: Data"},
        {62030, "profile-sheet.html", "profile sheet: Oven Start"},
        {62035, "profile-sheet.html", "profile sheet: Events"},
        {62040, "profile-sheet.html", "profile sheet: Probe position"},
        {62050, "profile-sheet.html", "profile sheet: Overlay"},
        // User settings wizard pages (batch names and alarm limits share one).
        {41610, "logger-programming.html", "wizard: display units and clock"},
        {41590, "logger-programming.html", "wizard: logging interval"},
        {41580, "logger-programming.html", "wizard: batch names, alarm limits"},
        {41600, "logger-programming.html", "wizard: start at time"},
        {41620, "logger-programming.html", "wizard: paint types"},
        {41630, "logger-programming.html", "wizard: cure specification"},
        // Download dialogs.
        {41650, "downloading.html", "download: batch selection"},
        {41660, "downloading.html", "download: per-batch dialog"},
        {41670, "downloading.html", "download: probe names page"},
        // Configure and test / real-time window.
        {31560, "logger-testing.html", "configure and test"},
    };
    return topics;
}

bool IsKnownHelpContext(uint32_t context)
{
    const auto& topics = HelpTopics();
    // 0 gives false, since no entry carries that id.
    return std::any_of(topics.begin(), topics.end(), [&](const HelpTopic& t) { return t.context == context; });
}

std::string HelpPageOf(uint32_t context)
{
    // A linear scan, because the ids are grouped by who sets them: 41690 stands between 72260 and
    // 72380, so a binary search would miss entries.
    for (const HelpTopic& topic : HelpTopics())
        if (topic.context == context)
            return topic.page;
    // Context 0, for example, matches nothing and yields index.html.
    return kContents;
}

}  // namespace qrv
