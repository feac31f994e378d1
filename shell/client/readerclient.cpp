/*
 * Creates profile readers through one shared class registry, has them read a file, and converts
 * their answers to strings and dates. OpenProfile must succeed before the attribute helpers are
 * useful; a date from AttributeDate can then go to either date formatter. UseReaderFolder changes
 * the registry for later creations, so call it first.
 */
#include "shell/client/readerclient.h"

#include "platform/text/oledate.h"

#include <cmath>
#include <cstdio>

namespace qrv::shell {

namespace {

com::ClassRegistry& registry()
{
    static com::ClassRegistry r(com::ClassRegistry::programFolder());
    return r;
}

// The calendar fields of an automation date rounded to the nearest second
// (half a second away from zero); false outside the automation range.
bool civilSeconds(double date, CivilTime& t)
{
    // The finite test is needed because NaN would pass both range comparisons.
    if (!std::isfinite(date) || date < -657434.0 || date > 2958465.0)
        return false;
    // Half a second as a fraction of a day. Before the epoch the time of day grows with the
    // magnitude (-1.25 is 06:00 on the day before), so the half is subtracted to move forward in
    // time.
    const double half = 1.0 / 172800.0;
    t = fromOleDate(date + (date < 0 ? -half : half));
    // Dropping the milliseconds completes the rounding: 14:05:08.6 became 14:05:09.1 and ends as
    // 14:05:09.
    t.millisecond = 0;
    return true;
}

}  // namespace

void UseReaderFolder(const std::filesystem::path& folder) { registry().setFolder(folder); }

com::ComPtr<IZLM_DataFile> CreateReader(bool byClassId, std::string* why)
{
    com::ComPtr<IZLM_DataFile> reader;
    if (byClassId)
        registry().create(CLSID_ZLM_DataFile, reader, why);
    else
        registry().create(kDataFileProgId, reader, why);
    return reader;
}

// Success needs both S_OK and lError 0. The -1 set first remains when no reader could be created.
HRESULT OpenProfile(const std::string& path, com::ComPtr<IZLM_DataFile>& reader, int32_t& lError, bool byClassId)
{
    lError = -1;
    reader = CreateReader(byClassId);
    if (!reader)
        return REGDB_E_CLASSNOTREG;
    const com::BStr p(path);
    return reader->intFileRead(&p, &lError);
}

bool AttributeText(IZLM_DataFile& reader, ZLM_ProfileAttributeType type, std::string& text)
{
    com::Variant v;
    reader.get_varProfileAttribute(type, &v);
    // The variant's type decides, not the call's HRESULT; text keeps its old value on failure.
    if (const com::BStr* s = v.asBstr()) {
        text = std::string(com::bstrText(*s));
        return true;
    }
    return false;
}

bool AttributeDate(IZLM_DataFile& reader, ZLM_ProfileAttributeType type, double& date)
{
    com::Variant v;
    reader.get_varProfileAttribute(type, &v);
    if (const double* d = v.asR8()) {
        date = *d;
        return true;
    }
    return false;
}

bool FormatTipDate(double date, std::string& text)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    CivilTime t;
    if (!civilSeconds(date, t))
        return false;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d %s %d (%d:%2.2d:%2.2d)", t.day, kMonths[(t.month - 1) % 12], t.year,
                  t.hour, t.minute, t.second);
    text = buffer;
    return true;
}

bool FormatColumnDate(double date, std::string& text)
{
    CivilTime t;
    if (!civilSeconds(date, t))
        return false;
    char buffer[64];
    // Zero padding to fixed widths makes text order match time order.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    text = buffer;
    return true;
}

}  // namespace qrv::shell
