#include "platform/vbscript/locale.h"

#include "platform/vbscript/convert.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace qrv::vbs {

namespace {

struct KnownLocale {
    int32_t lcid;
    const char* tag;
    const char* decimal;
    const char* thousands;
    const char* shortDate;
    const char* longDate;
    bool time24;
    const char* currency;
    bool currencyBefore;
};

const KnownLocale kKnown[] = {
    {1033, "en-us", ".", ",", "M/d/yyyy", "dddd, MMMM d, yyyy", false, "$", true},
    {2057, "en-gb", ".", ",", "dd/MM/yyyy", "dd MMMM yyyy", true, "\xC2\xA3", true},
    {3081, "en-au", ".", ",", "d/MM/yyyy", "dddd, d MMMM yyyy", false, "$", true},
    {4105, "en-ca", ".", ",", "yyyy-MM-dd", "MMMM d, yyyy", false, "$", true},
    {1031, "de-de", ",", ".", "dd.MM.yyyy", "dddd, d. MMMM yyyy", true, "\xE2\x82\xAC", false},
    {3079, "de-at", ",", ".", "dd.MM.yyyy", "dddd, dd. MMMM yyyy", true, "\xE2\x82\xAC", true},
    {2055, "de-ch", ".", "'", "dd.MM.yyyy", "dddd, d. MMMM yyyy", true, "Fr.", true},
    {1036, "fr-fr", ",", "\xC2\xA0", "dd/MM/yyyy", "dddd d MMMM yyyy", true, "\xE2\x82\xAC", false},
    {1040, "it-it", ",", ".", "dd/MM/yyyy", "dddd d MMMM yyyy", true, "\xE2\x82\xAC", true},
    {3082, "es-es", ",", ".", "dd/MM/yyyy", "dddd, d' de 'MMMM' de 'yyyy", true, "\xE2\x82\xAC", false},
    {1043, "nl-nl", ",", ".", "d-M-yyyy", "dddd d MMMM yyyy", true, "\xE2\x82\xAC", true},
    {1053, "sv-se", ",", "\xC2\xA0", "yyyy-MM-dd", "'den 'd MMMM yyyy", true, "kr", false},
    {1045, "pl-pl", ",", "\xC2\xA0", "dd.MM.yyyy", "d MMMM yyyy", true, "z\xC5\x82", false},
};

void apply(const KnownLocale& k, Locale& out)
{
    out = Locale{};
    out.lcid = k.lcid;
    out.decimal = k.decimal;
    out.thousands = k.thousands;
    out.shortDate = k.shortDate;
    out.longDate = k.longDate;
    out.time24 = k.time24;
    out.currency = k.currency;
    out.currencyBefore = k.currencyBefore;
}

// strftime date format to our pattern.
std::string patternFromStrftime(const char* f)
{
    std::string r;
    for (const char* p = f; *p; ++p) {
        if (*p != '%') {
            r += *p;
            continue;
        }
        ++p;
        if (*p == '-' || *p == '0' || *p == 'E' || *p == 'O')
            ++p;
        switch (*p) {
        case 'd': r += "dd"; break;
        case 'e': r += "d"; break;
        case 'm': r += "MM"; break;
        case 'y': r += "yy"; break;
        case 'Y': r += "yyyy"; break;
        case 'b': case 'h': r += "MMM"; break;
        case 'B': r += "MMMM"; break;
        case 'a': r += "ddd"; break;
        case 'A': r += "dddd"; break;
        case 'F': r += "yyyy-MM-dd"; break;
        case 'D': r += "MM/dd/yy"; break;
        case '\0': return r;
        default: break;
        }
    }
    return r;
}

// Names of months and days (and the AM/PM texts) from the C library's
// locale, when it is installed.
void fillNames(Locale& loc, locale_t l)
{
    if (const char* am = nl_langinfo_l(AM_STR, l); am && *am)
        loc.am = am;
    if (const char* pm = nl_langinfo_l(PM_STR, l); pm && *pm)
        loc.pm = pm;
    for (int m = 0; m < 12; ++m) {
        if (const char* s = nl_langinfo_l(nl_item(MON_1 + m), l); s && *s)
            loc.months[size_t(m)] = s;
        if (const char* s = nl_langinfo_l(nl_item(ABMON_1 + m), l); s && *s)
            loc.monthsShort[size_t(m)] = s;
    }
    for (int d = 0; d < 7; ++d) {
        if (const char* s = nl_langinfo_l(nl_item(DAY_1 + d), l); s && *s)
            loc.days[size_t(d)] = s;
        if (const char* s = nl_langinfo_l(nl_item(ABDAY_1 + d), l); s && *s)
            loc.daysShort[size_t(d)] = s;
    }
}

void fillNamesByTag(Locale& loc, const char* tag)
{
    std::string t(tag);
    if (t.size() != 5)
        return;
    std::string posix = t.substr(0, 2) + "_" + char(std::toupper(uint8_t(t[3]))) + char(std::toupper(uint8_t(t[4]))) + ".UTF-8";
    locale_t l = newlocale(LC_ALL_MASK, posix.c_str(), nullptr);
    if (!l)
        return;
    fillNames(loc, l);
    freelocale(l);
}

}  // namespace

bool Locale::byId(int32_t lcid, Locale& out)
{
    for (const auto& k : kKnown)
        if (k.lcid == lcid) {
            apply(k, out);
            fillNamesByTag(out, k.tag);
            return true;
        }
    return false;
}

bool Locale::byName(const std::string& tag, Locale& out)
{
    std::string t = toLowerAscii(tag);
    for (auto& c : t)
        if (c == '_')
            c = '-';
    for (const auto& k : kKnown)
        if (t == k.tag || (t.size() == 2 && std::strncmp(k.tag, t.c_str(), 2) == 0)) {
            apply(k, out);
            fillNamesByTag(out, k.tag);
            return true;
        }
    return false;
}

Locale Locale::fromEnvironment()
{
    Locale loc;
    const char* names[] = {"LC_ALL", "LC_TIME", "LANG"};
    std::string tag;
    for (const char* n : names) {
        const char* v = std::getenv(n);
        if (v && *v) {
            tag = v;
            break;
        }
    }
    if (tag.empty() || tag == "C" || tag == "POSIX" || tag.rfind("C.", 0) == 0)
        return loc;
    std::string base = tag.substr(0, tag.find_first_of(".@"));
    Locale known;
    bool haveKnown = byName(base, known) && base.size() > 2;
    locale_t l = newlocale(LC_ALL_MASK, tag.c_str(), nullptr);
    if (!l) {
        if (haveKnown)
            return known;
        return loc;
    }
    // Separators and date patterns of a locale we know follow the platform
    // the scripts were written for; others come from the C library.
    if (haveKnown) {
        loc = known;
    } else {
        const char* radix = nl_langinfo_l(RADIXCHAR, l);
        const char* thou = nl_langinfo_l(THOUSEP, l);
        if (radix && *radix)
            loc.decimal = radix;
        if (thou)
            loc.thousands = thou;
        if (const char* df = nl_langinfo_l(D_FMT, l); df && *df) {
            std::string p = patternFromStrftime(df);
            if (p.find('d') != std::string::npos && p.find('M') != std::string::npos && p.find('y') != std::string::npos) {
                // Four-digit years like the platform's short dates.
                if (p.find("yyyy") == std::string::npos) {
                    size_t y = p.find("yy");
                    p.replace(y, 2, "yyyy");
                }
                loc.shortDate = p;
            }
        }
        const char* tf = nl_langinfo_l(T_FMT, l);
        loc.time24 = tf && (std::strstr(tf, "%H") || std::strstr(tf, "%T") || std::strstr(tf, "%R"));
    }
    fillNames(loc, l);
    freelocale(l);
    return loc;
}

}  // namespace qrv::vbs
