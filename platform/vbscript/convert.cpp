/*
 * Converts VBScript values between types and carries out the script's arithmetic, logical and
 * comparison operators on them. Text becomes a number through parseNumber or a date through
 * parseDateImpl; these return false on bad text, and the conversion functions turn that into a
 * numbered script error with raise. Most operators settle Null first, normalise both operands with
 * toNumeric, compute in int64 or double, and let fromInt64 or fromDouble choose the result type.
 * Separators, names and patterns come from the current locale of the calling thread, so a change
 * through setCurrentLocale affects later parsing and formatting on that thread alone. The plain
 * functions ignore that locale and serve as the exact text form underneath.
 */
#include "platform/vbscript/convert.h"

#include "platform/text/oledate.h"
#include "platform/text/textutil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace qrv::vbs {

namespace {

// Override for this thread; null means the environment locale. Only the pointer is kept, so the
// Locale must stay alive for as long as it is set.
thread_local const Locale* t_locale = nullptr;

const Locale& environmentLocale()
{
    // Built once, on the first call, and then shared by all threads for reading.
    static const Locale loc = Locale::fromEnvironment();
    return loc;
}

// Currency is a count of ten-thousandths in an int64: 1.5 is held as 15000.
constexpr int64_t kCyScale = 10000;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}


// True when a number out of the double's range is so because it is too
// small: the power of ten of its first significant digit is negative.
bool belowSmallest(std::string_view t)
{
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        ++i;
    // Together with the exponent this gives the rough size of the number: "123.4e-400" has mag 2
    // and exp -400, so the sum is -398 and the number is too small. Only the sign is used, as a
    // value out of range lies hundreds of powers of ten away from 1.
    long mag = 0;
    bool nonzero = false, point = false;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c == '.') {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        if (!nonzero) {
            if (c != '0')
                nonzero = true;
            else if (point)
                --mag;
        } else if (!point) {
            ++mag;
        }
    }
    if (!nonzero)
        return true;
    long exp = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool neg = false;
        if (i < t.size() && (t[i] == '-' || t[i] == '+'))
            neg = t[i++] == '-';
        // The cap keeps a long run of exponent digits from overflowing; a million is already far
        // outside the double's range.
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
            exp = std::min(exp * 10 + (t[i] - '0'), 1000000L);
        if (neg)
            exp = -exp;
    }
    return mag + exp < 0;
}

}  // namespace

// The whole text must be a number in plain form with a point as decimal mark; otherwise the result
// is NaN, so callers have to test for it. Numbers out of range come back as a signed zero or
// infinity instead.
double plainToDouble(std::string_view text)
{
    double v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    // std::from_chars takes a leading minus but no plus.
    if (b != e && *b == '+')
        ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    // from_chars reports too large and too small with the same code and leaves v untouched, so the
    // two are told apart from the text: "1e-400" gives 0 and "1e400" gives infinity.
    if (ec == std::errc::result_out_of_range) {
        bool neg = b != e && *b == '-';
        if (belowSmallest(std::string_view(b, size_t(e - b))))
            return neg ? -0.0 : 0.0;
        return neg ? -HUGE_VAL : HUGE_VAL;
    }
    // The end check refuses text with something after the number, such as "12x"; empty text fails
    // through the error code.
    if (ec != std::errc() || p != e)
        return std::nan("");
    return v;
}

// The precision counts the digits after the point, one less than the significant digits: precision
// 2 turns 1234.5 into "1.23e+03".
std::string plainScientific(double d, int precision)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, precision);
    return std::string(buf, r.ptr);
}

std::string plainFixed(double d, int decimals)
{
    // The largest double has 309 digits before the point, so about 200 decimals still fit; beyond
    // that the scientific form is returned.
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return plainScientific(d, 15);
    return std::string(buf, r.ptr);
}

// Rounds by way of text to drop binary noise: 0.1 + 0.2, held as 0.30000000000000004, comes back
// as 0.3. Zero and values that are not finite pass through unchanged.
double significant15(double d)
{
    if (!std::isfinite(d) || d == 0)
        return d;
    return plainToDouble(plainScientific(d, 14));
}

const Locale& currentLocale() { return t_locale ? *t_locale : environmentLocale(); }
// Returns the previous override, which may be null, so that a caller can put it back afterwards.
const Locale* setCurrentLocale(const Locale* locale)
{
    const Locale* old = t_locale;
    t_locale = locale;
    return old;
}

std::string toLowerAscii(std::string_view s) { return LowerAsciiCopy(s); }

bool equalsNoCase(std::string_view a, std::string_view b) { return EqualNoCase(a, b); }

// 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2. NaN and infinity pass through, which is why the
// integer conversions test the range after this call.
double roundHalfEven(double d)
{
    double r = std::nearbyint(d);  // default rounding mode: to nearest, ties to even
    return r;
}

// ---- text to number ------------------------------------------------------

bool parseNumber(std::string_view text, double& out)
{
    // The text is taken apart from the left: sign, then either a hex or octal number, or a
    // currency symbol, digits and exponent. Decimal text is rewritten in plain form in buf and
    // converted by plainToDouble. out is written only on success.
    const Locale& loc = currentLocale();
    std::string_view s = trim(text);
    if (s.empty())
        return false;
    bool neg = false;
    // The sign has to come before the currency symbol, and blanks may follow it: "- 5" is read as
    // -5.
    if (s.front() == '+' || s.front() == '-') {
        neg = s.front() == '-';
        s.remove_prefix(1);
        s = trim(s);
    }
    if (s.size() >= 2 && s[0] == '&' && (LowerAscii(s[1]) == 'h' || LowerAscii(s[1]) == 'o')) {
        int base = LowerAscii(s[1]) == 'h' ? 16 : 8;
        s.remove_prefix(2);
        // Eight hex digits are exactly 32 bits. Eleven octal digits can hold 33, so the value is
        // tested once more after the loop.
        if (s.empty() || s.size() > (base == 16 ? 8u : 11u))
            return false;
        uint64_t v = 0;
        for (char c : s) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (base == 16 && LowerAscii(c) >= 'a' && LowerAscii(c) <= 'f')
                d = LowerAscii(c) - 'a' + 10;
            else
                return false;
            // Refuses 8 and 9 in octal text.
            if (d >= base)
                return false;
            v = v * uint64_t(base) + uint64_t(d);
        }
        // Reached by octal text such as &O77777777777, which is 33 bits wide.
        if (v > 0xFFFFFFFFull)
            return false;
        // Hex text is a Long: &HFFFFFFFF is -1, &HFFFF is 65535.
        double r = (v <= 0xFFFF) ? double(v) : double(int32_t(uint32_t(v)));
        out = neg ? -r : r;
        return true;
    }
    if (!loc.currency.empty() && s.substr(0, loc.currency.size()) == loc.currency) {
        s.remove_prefix(loc.currency.size());
        s = trim(s);
    }
    // Holds the number with the locale's marks replaced: with a comma as decimal mark and a point
    // for thousands, "1.234,5" becomes "1234.5".
    std::string buf;
    bool digits = false, point = false;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            buf += c;
            digits = true;
            ++i;
        } else if (!point && s.substr(i, loc.decimal.size()) == loc.decimal) {
            // A decimal mark counts once. A second one ends the loop and stays behind as trailing
            // text, which makes the parse fail.
            buf += '.';
            point = true;
            i += loc.decimal.size();
        } else if (!point && digits && !loc.thousands.empty() && s.substr(i, loc.thousands.size()) == loc.thousands) {
            // Thousands marks are dropped wherever they follow a digit and precede the decimal
            // mark; the size of the groups is not checked, so "1,2,3" reads as 123 where the comma
            // is that mark.
            i += loc.thousands.size();
        } else {
            break;
        }
    }
    if (!digits)
        return false;
    // D marks an exponent as E does: "1d3" is 1000.
    if (i < s.size() && (LowerAscii(s[i]) == 'e' || LowerAscii(s[i]) == 'd')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exp += s[j++];
        size_t start = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9')
            exp += s[j++];
        // "1e" is refused as a whole rather than read as 1 with something left over.
        if (j == start)
            return false;
        buf += exp;
        i = j;
    }
    // After the number only blanks and one currency symbol may follow.
    std::string_view rest = trim(s.substr(i));
    if (!rest.empty() && !loc.currency.empty() && rest == loc.currency)
        rest = {};
    if (!rest.empty())
        return false;
    double v = plainToDouble(buf);
    // A number too large for a double counts as unreadable, so callers that raise on failure
    // report a type mismatch and not an overflow. One too small is accepted as zero.
    if (!std::isfinite(v))
        return false;
    out = neg ? -v : v;
    return true;
}

// ---- dates -------------------------------------------------------------------

std::string Locale::dateOrder() const
{
    // Takes each of d, M and y at its first appearance in the short pattern: "dd.MM.yyyy" gives
    // "DMY". A pattern that lacks one of them falls back to month, day, year.
    std::string order;
    for (char c : shortDate) {
        char k = c == 'd' ? 'D' : c == 'M' ? 'M' : c == 'y' ? 'Y' : 0;
        if (k && order.find(k) == std::string::npos)
            order += k;
    }
    if (order.size() != 3)
        return "MDY";
    return order;
}

namespace {

// Returns 1 to 12, or 0 when the word is no month. Names of the current locale and English names
// are both accepted.
int monthFromName(std::string_view w)
{
    const Locale& loc = currentLocale();
    static const char* en[] = {"january", "february", "march", "april", "may", "june", "july", "august",
        "september", "october", "november", "december"};
    for (int m = 0; m < 12; ++m) {
        if (equalsNoCase(w, loc.months[size_t(m)]) || equalsNoCase(w, loc.monthsShort[size_t(m)]))
            return m + 1;
        // English names may be cut short, so "sept" is 9. Three letters are the least that tell
        // the months apart, since "ju" would fit both June and July.
        if (w.size() >= 3 && std::string_view(en[m]).substr(0, w.size()) == toLowerAscii(w))
            return m + 1;
    }
    return 0;
}

// Accepts years 100 to 9999 and applies the Gregorian leap rule: 2000 has a 29 February, 1900 has
// none. The month is tested before it is used as an index.
bool validDate(int y, int m, int d)
{
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int md = mdays[m - 1];
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        md = 29;
    return d <= md;
}

// Goes by the number of digits typed, not by the value: "29" is 2029 and "30" is 1930, while
// "0005" stays 5 and is then refused by validDate.
int expandYear(int y, size_t digits)
{
    if (digits <= 2)
        return y < 30 ? 2000 + y : 1900 + y;
    return y;
}

int currentYear()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

bool parseDateImpl(std::string_view text, double& out, const std::string& order)
{
    // One pass from left to right sorts the text into date numbers, time parts, a month name and
    // an am or pm mark; the date and the time are then put together separately. The order argument
    // matters only when no month name is present. out is written only on success.
    const Locale& loc = currentLocale();
    struct Num { int v; size_t digits; };
    std::vector<Num> nums;       // date numbers
    std::vector<int> timeParts;  // h, m, s
    int monthName = 0;
    int ampm = 0;  // 1 am, 2 pm
    bool inTime = false;
    std::string_view s = trim(text);
    if (s.empty())
        return false;
    size_t i = 0;
    int lastNumIdx = -1;
    while (i < s.size()) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            size_t j = i;
            int64_t v = 0;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
                v = v * 10 + (s[j] - '0');
                // The limit keeps v within an int and refuses digit runs too large to be part of a
                // date.
                if (v > 99999)
                    return false;
                ++j;
            }
            // Looks past blanks so that the hour in "10 : 30" is still seen as part of a time.
            size_t k = j;
            while (k < s.size() && s[k] == ' ')
                ++k;
            bool nextIsColon = k < s.size() && s.substr(k, loc.timeSep.size()) == loc.timeSep;
            // A number belongs to the time when a time separator follows it or came just before
            // it. In "10:30" the 10 qualifies by what follows and the 30 by inTime.
            if (nextIsColon || inTime) {
                if (timeParts.size() >= 3)
                    return false;
                timeParts.push_back(int(v));
                // Without another separator the time ends here, so in "10:30 5/6/2024" the 5 is a
                // date number again.
                inTime = nextIsColon;
                lastNumIdx = -1;
            } else if (j < s.size() && s[j] == '.' && !timeParts.empty()) {
                // A dotted date has to stand before the time: "1.2.2024 10:30" is read, "10:30
                // 1.2.2024" is not.
                return false;
            } else {
                nums.push_back({int(v), j - i});
                lastNumIdx = int(nums.size()) - 1;
            }
            i = j;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || uint8_t(c) >= 0x80) {
            // Bytes from 0x80 up count as letters, which keeps names with non-ASCII letters in
            // UTF-8 together as one word.
            size_t j = i;
            while (j < s.size() && ((s[j] >= 'a' && s[j] <= 'z') || (s[j] >= 'A' && s[j] <= 'Z') || uint8_t(s[j]) >= 0x80))
                ++j;
            std::string_view w = s.substr(i, j - i);
            if (equalsNoCase(w, loc.am) || equalsNoCase(w, "am") || equalsNoCase(w, "a"))
                ampm = 1;
            else if (equalsNoCase(w, loc.pm) || equalsNoCase(w, "pm") || equalsNoCase(w, "p"))
                ampm = 2;
            else if (int m = monthFromName(w)) {
                if (monthName)
                    return false;
                monthName = m;
                nums.push_back({-m, 0});  // placeholder, position of the month
            } else {
                // A weekday name is accepted and then ignored; it is not checked against the date.
                bool weekday = false;
                for (size_t d = 0; d < 7; ++d)
                    if (equalsNoCase(w, loc.days[d]) || equalsNoCase(w, loc.daysShort[d]))
                        weekday = true;
                if (!weekday)
                    return false;
            }
            i = j;
            inTime = false;
        } else if (s.substr(i, loc.timeSep.size()) == loc.timeSep) {
            i += loc.timeSep.size();
            inTime = true;
        } else if (c == '/' || c == '-' || c == '.' || c == ',' || c == ' ' || c == '\t') {
            ++i;
            // A blank leaves the time open, so "10: 30" still works; the other separators close
            // it.
            if (c != ' ')
                inTime = false;
        } else {
            return false;
        }
        (void)lastNumIdx;
    }
    if (nums.empty() && timeParts.empty())
        return false;
    // Stays 0 when only a time was given, so the result is then a plain fraction of a day.
    double datePart = 0;
    if (!nums.empty()) {
        int y = 0, m = 0, d = 0;
        if (monthName) {
            // The month's placeholder is negative and typed numbers are not, so this keeps just
            // the typed ones, in their order.
            std::vector<Num> rest;
            for (auto& n : nums)
                if (n.v >= 0)
                    rest.push_back(n);
            m = monthName;
            if (rest.size() == 1) {
                if (rest[0].v > 31 || rest[0].digits > 2) {  // "January 2024": day 1
                    y = expandYear(rest[0].v, rest[0].digits);
                    d = 1;
                } else {
                    // "5 March" means that day in the current year.
                    d = rest[0].v;
                    y = currentYear();
                }
            } else if (rest.size() == 2) {
                // A first number that cannot be a day is the year: "2024 March 5" gives year 2024
                // and day 5, while "5 March 24" gives day 5 and year 2024.
                if (rest[0].v > 31 || rest[0].digits > 2) {
                    y = expandYear(rest[0].v, rest[0].digits);
                    d = rest[1].v;
                } else {
                    d = rest[0].v;
                    y = expandYear(rest[1].v, rest[1].digits);
                }
            } else {
                return false;
            }
        } else if (nums.size() == 3) {
            Num a = nums[0], b = nums[1], c = nums[2];
            // Hands the three numbers to year, month and day by the letters of the given order.
            auto assign = [&](const std::string& ord) {
                Num parts[3] = {a, b, c};
                for (int k = 0; k < 3; ++k) {
                    if (ord[size_t(k)] == 'Y')
                        y = expandYear(parts[k].v, parts[k].digits);
                    else if (ord[size_t(k)] == 'M')
                        m = parts[k].v;
                    else
                        d = parts[k].v;
                }
            };
            // A first number with more than two digits or above 31 must be the year, so
            // "2024-03-05" reads the same under every locale order.
            if (a.digits > 2 || a.v > 31)
                assign("YMD");
            else
                assign(order);
            // With month first, "25/12/2024" gives month 25, which fails, and the swap makes it 25
            // December. The swapped reading is not tested here; the check after all the cases does
            // that.
            if (!validDate(y, m, d) && order != "YMD") {
                // The day and month the other way round when that is the only valid reading.
                std::swap(m, d);
            }
        } else if (nums.size() == 2) {
            Num a = nums[0], b = nums[1];
            if (a.digits > 2 || a.v > 31) {  // year month
                y = expandYear(a.v, a.digits);
                m = b.v;
                d = 1;
            } else if (b.digits > 2 || b.v > 31) {  // month year
                m = a.v;
                y = expandYear(b.v, b.digits);
                d = 1;
            } else {
                // Two small numbers are a day and a month in the current year: "5/6" is 6 May with
                // month first and 5 June with day first. As the year takes part in the check, 29
                // February without a year is refused outside leap years.
                y = currentYear();
                if (order[0] == 'D' || (order[0] == 'Y' && order[1] == 'D')) {
                    d = a.v;
                    m = b.v;
                } else {
                    m = a.v;
                    d = b.v;
                }
                if (!validDate(y, m, d))
                    std::swap(m, d);
            }
        } else {
            return false;
        }
        // Every reading passes through this check, so toOleDate gets only real calendar dates.
        if (!validDate(y, m, d))
            return false;
        CivilTime ct;
        ct.year = y;
        ct.month = m;
        ct.day = d;
        datePart = toOleDate(ct);
    }
    double timePart = 0;
    if (!timeParts.empty() || ampm) {
        if (timeParts.empty()) {
            if (nums.empty())
                return false;
            return false;
        }
        int h = timeParts[0];
        int mi = timeParts.size() > 1 ? timeParts[1] : 0;
        int se = timeParts.size() > 2 ? timeParts[2] : 0;
        // With an am or pm mark the hour must be at most 12: 12 am becomes 0, 12 pm stays 12 and 3
        // pm becomes 15.
        if (ampm) {
            if (h > 12)
                return false;
            if (ampm == 1 && h == 12)
                h = 0;
            else if (ampm == 2 && h < 12)
                h += 12;
        }
        if (h > 23 || mi > 59 || se > 59)
            return false;
        // The time is a fraction of a day: 6:00 is 21600 / 86400 = 0.25.
        timePart = (h * 3600 + mi * 60 + se) / 86400.0;
    }
    // In an OLE date the fraction counts away from zero even before day 0, so 6:00 on day -1 is
    // -1.25, not -0.75.
    out = datePart < 0 ? datePart - timePart : datePart + timePart;
    return true;
}

}  // namespace

bool parseDate(std::string_view text, double& out) { return parseDateImpl(text, out, currentLocale().dateOrder()); }

bool parseDateLiteral(std::string_view text, double& out)
{
    // Literals are read with a default Locale and month first, whatever locale the thread has.
    // Passing the order is not enough, because the parser and monthFromName take names and
    // separators from currentLocale.
    static const Locale us;
    const Locale* saved = t_locale;
    t_locale = &us;
    bool ok = parseDateImpl(text, out, "MDY");
    // Restores the raw pointer, so a thread without an override goes back to null and keeps
    // following the environment locale.
    t_locale = saved;
    return ok;
}

// ---- formatting ------------------------------------------------------------

std::string formatDouble(double d, int digits)
{
    // Also catches negative zero, which is therefore shown without a sign.
    if (d == 0)
        return "0";
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    // [-]d.dddde[+-]xx
    std::string s = plainScientific(d, digits - 1);
    // The exponent is read from the rounded text, not computed from d, so a carry is already in
    // it: at 7 digits 9.9999999 becomes 1.000000e+01 and prints as "10".
    size_t epos = s.find('e');
    int exp = std::atoi(s.c_str() + epos + 1);
    std::string mant = s.substr(0, epos);
    bool neg = mant[0] == '-';
    if (neg)
        mant.erase(0, 1);
    std::string dig;
    for (char c : mant)
        if (c != '.')
            dig += c;
    // Trailing zeros go, but at least one digit stays.
    while (dig.size() > 1 && dig.back() == '0')
        dig.pop_back();
    const std::string& dec = currentLocale().decimal;
    std::string r;
    // Fixed notation while it needs no more than `digits` places: large
    // numbers up to 15 digits, small ones while the leading zeros and the
    // significant digits fit (0.0001 stays, 1/7/10 becomes 1.42857142857143E-02).
    if (exp >= digits || (exp < 0 && -exp - 1 + int(dig.size()) > digits)) {
        // With 15 digits, 1e15 has exponent 15 and prints as "1E+15", while 123456789012345 has
        // exponent 14 and stays in fixed notation.
        r = dig.substr(0, 1);
        if (dig.size() > 1)
            r += dec + dig.substr(1);
        char eb[16];
        std::snprintf(eb, sizeof eb, "E%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        r += eb;
    } else if (exp < 0) {
        // 0.05 has exponent -2 and the digit 5, so one zero goes between the decimal mark and the
        // digit.
        r = "0" + dec + std::string(size_t(-exp - 1), '0') + dig;
    } else {
        // exp + 1 digits stand before the decimal mark. 1200 has the digits "12" and exponent 3,
        // so two zeros are added; 12.5 has "125" and exponent 1, so the mark goes after the second
        // digit.
        if (dig.size() <= size_t(exp) + 1) {
            r = dig + std::string(size_t(exp) + 1 - dig.size(), '0');
        } else {
            r = dig.substr(0, size_t(exp) + 1) + dec + dig.substr(size_t(exp) + 1);
        }
    }
    return neg ? "-" + r : r;
}

std::string formatCurrency(int64_t scaled)
{
    bool neg = scaled < 0;
    // Negating in unsigned arithmetic also works for the smallest int64, which has no positive
    // counterpart.
    uint64_t a = neg ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
    std::string r = std::to_string(a / kCyScale);
    uint64_t frac = a % kCyScale;
    if (frac) {
        char b[8];
        // The fraction needs its leading zeros before the trailing ones are cut: 10500 leaves 500,
        // which becomes "0500", then "05", and prints as 1.05.
        std::snprintf(b, sizeof b, "%04u", unsigned(frac));
        std::string f(b);
        while (!f.empty() && f.back() == '0')
            f.pop_back();
        r += currentLocale().decimal + f;
    }
    return neg ? "-" + r : r;
}

namespace {

std::string applyDatePattern(const std::string& pat, const CivilTime& ct, int weekday)
{
    // A run of the same letter is one field, and its length picks the form: one or two letters
    // give a number, three the short name, more the full name. The weekday indexes the locale's
    // day names, with 0 for Sunday.
    const Locale& loc = currentLocale();
    std::string r;
    size_t i = 0;
    while (i < pat.size()) {
        char c = pat[i];
        size_t n = 1;
        while (i + n < pat.size() && pat[i + n] == c)
            ++n;
        char b[16];
        if (c == 'd') {
            if (n == 1)
                r += std::to_string(ct.day);
            else if (n == 2) {
                std::snprintf(b, sizeof b, "%02d", ct.day);
                r += b;
            } else if (n == 3)
                r += loc.daysShort[size_t(weekday)];
            else
                r += loc.days[size_t(weekday)];
        } else if (c == 'M') {
            if (n == 1)
                r += std::to_string(ct.month);
            else if (n == 2) {
                std::snprintf(b, sizeof b, "%02d", ct.month);
                r += b;
            } else if (n == 3)
                r += loc.monthsShort[size_t(ct.month - 1)];
            else
                r += loc.months[size_t(ct.month - 1)];
        } else if (c == 'y') {
            if (n <= 2) {
                std::snprintf(b, sizeof b, "%02d", ct.year % 100);
                r += b;
            } else {
                std::snprintf(b, sizeof b, "%04d", ct.year);
                r += b;
            }
        } else if (c == '\'') {
            // Text in quotes is copied as it stands; without a closing quote the rest of the
            // pattern is taken. The position is set here directly, so the common step at the end
            // of the loop must be skipped.
            size_t j = pat.find('\'', i + 1);
            if (j == std::string::npos)
                j = pat.size();
            r += pat.substr(i + 1, j - i - 1);
            i = j + 1;
            continue;
        } else {
            r.append(n, c);
        }
        i += n;
    }
    return r;
}

// Tests the range first and raises error 5, so fromOleDate is called only with a valid date.
CivilTime civil(double d)
{
    if (!isValidOleDate(d))
        raise(5);
    return fromOleDate(d);
}

int weekdayOf(double d)
{
    int64_t days = int64_t(std::floor(d));
    // 1899-12-30 was a Saturday (6).
    int64_t w = (days + 6) % 7;
    // The remainder takes the sign of the dividend: day -7 gives -1, which becomes 6, a Saturday
    // like day 0.
    if (w < 0)
        w += 7;
    return int(w);
}

}  // namespace

std::string formatDateShort(double d) { return applyDatePattern(currentLocale().shortDate, civil(d), weekdayOf(d)); }

std::string formatDateLong(double d) { return applyDatePattern(currentLocale().longDate, civil(d), weekdayOf(d)); }

std::string formatTime(double d)
{
    const Locale& loc = currentLocale();
    CivilTime ct = civil(d);
    // Milliseconds are not shown; a date rounded up to the next second stays.
    char b[32];
    if (loc.time24) {
        std::snprintf(b, sizeof b, "%02d%s%02d%s%02d", ct.hour, loc.timeSep.c_str(), ct.minute, loc.timeSep.c_str(), ct.second);
        return b;
    }
    // On the 12-hour clock both midnight and noon show as 12; the mark at the end tells them
    // apart.
    int h = ct.hour % 12;
    if (h == 0)
        h = 12;
    std::snprintf(b, sizeof b, "%d%s%02d%s%02d ", h, loc.timeSep.c_str(), ct.minute, loc.timeSep.c_str(), ct.second);
    return b + (ct.hour < 12 ? loc.am : loc.pm);
}

std::string formatDate(double d)
{
    // Day 0 with a fraction is a time alone, a whole number is a date alone, and anything else
    // shows both. So 0.5 prints as noon without a date, while 0 prints as the date of day 0.
    double ip = std::trunc(d);
    double frac = std::fabs(d - ip);
    if (ip == 0 && frac != 0)
        return formatTime(d);
    if (frac == 0)
        return formatDateShort(d);
    return formatDateShort(d) + " " + formatTime(d);
}

// ---- conversions ---------------------------------------------------------

std::string toString(const Value& v)
{
    switch (v.type()) {
    case VT::Empty: return {};
    // Null has no text form; opConcat therefore handles it before calling here.
    case VT::Null: raise(94);
    case VT::Boolean: return v.asBool() ? "True" : "False";
    case VT::Byte: return std::to_string(v.asByte());
    case VT::Integer: return std::to_string(v.asInteger());
    case VT::Long: return std::to_string(v.asLong());
    // Seven digits are what a Single can hold: 0.1 as a Single would show as 0.100000001490116
    // with fifteen.
    case VT::Single: return formatDouble(double(v.asSingle()), 7);
    case VT::Double: return formatDouble(v.asDouble(), 15);
    case VT::Currency: return formatCurrency(v.asCurrency());
    case VT::Date: return formatDate(v.asDate());
    case VT::String: return v.str();
    case VT::Error: return "Error " + std::to_string(v.asError());
    default: raise(13);
    }
}

double toDouble(const Value& v)
{
    // Empty counts as 0, True as -1 and a Date as its day number. Null raises, so operators that
    // pass Null on must test for it first.
    switch (v.type()) {
    case VT::Empty: return 0;
    case VT::Boolean: return v.asBool() ? -1 : 0;
    case VT::Byte: return v.asByte();
    case VT::Integer: return v.asInteger();
    case VT::Long: return v.asLong();
    case VT::Single: return v.asSingle();
    case VT::Double: return v.asDouble();
    case VT::Date: return v.asDate();
    case VT::Currency: return double(v.asCurrency()) / double(kCyScale);
    case VT::String: {
        double d;
        if (parseNumber(v.str(), d))
            return d;
        if (parseDate(v.str(), d))
            raise(13);
        raise(13);
    }
    case VT::Null: raise(94);
    default: raise(13);
    }
}

namespace {

double stringToNumberOrBool(const std::string& s)
{
    double d;
    if (parseNumber(s, d))
        return d;
    if (equalsNoCase(trim(s), "true"))
        return -1;
    if (equalsNoCase(trim(s), "false"))
        return 0;
    raise(13);
}

double integralSource(const Value& v)
{
    if (v.type() == VT::String)
        return stringToNumberOrBool(v.str());
    return toDouble(v);
}

}  // namespace

int32_t toLong(const Value& v)
{
    switch (v.type()) {
    case VT::Long: return v.asLong();
    case VT::Integer: return v.asInteger();
    case VT::Byte: return v.asByte();
    case VT::Boolean: return v.asBool() ? -1 : 0;
    case VT::Empty: return 0;
    default: break;
    }
    // Rounding comes before the range test: 2147483647.4 still fits, while 2147483647.5 rounds to
    // the even 2147483648 and overflows.
    double d = roundHalfEven(integralSource(v));
    // Written as a negated range so that NaN fails too; converting a value outside the range to
    // int32_t would be undefined.
    if (!(d >= -2147483648.0 && d <= 2147483647.0))
        raise(6);
    return int32_t(d);
}

int16_t toInteger(const Value& v)
{
    if (v.type() == VT::Integer)
        return v.asInteger();
    // Ties to even also decide at the limits: -32768.5 rounds to -32768 and fits, 32767.5 rounds
    // to 32768 and raises 6.
    double d = roundHalfEven(integralSource(v));
    if (!(d >= -32768.0 && d <= 32767.0))
        raise(6);
    return int16_t(d);
}

uint8_t toByte(const Value& v)
{
    // True is -1 and therefore overflows here, while -0.5 rounds to zero and is accepted.
    double d = roundHalfEven(integralSource(v));
    if (!(d >= 0 && d <= 255))
        raise(6);
    return uint8_t(d);
}

float toSingle(const Value& v)
{
    double d = v.type() == VT::String ? stringToNumberOrBool(v.str()) : toDouble(v);
    if (std::fabs(d) > double(std::numeric_limits<float>::max()))
        raise(6);
    return float(d);
}

int64_t toCurrency(const Value& v)
{
    if (v.type() == VT::Currency)
        return v.asCurrency();
    double d = v.type() == VT::String ? stringToNumberOrBool(v.str()) : toDouble(v);
    // Scaled first and rounded after, which keeps four decimals: 1.23456 becomes 12345.6 and then
    // 12346.
    double s = roundHalfEven(d * double(kCyScale));
    // The bound is 2 to the power 63. Its negative fits an int64 and is allowed, but the positive
    // value is one too many, hence the strict comparison.
    if (!(s >= -9.2233720368547758e18 && s < 9.2233720368547758e18))
        raise(6);
    return int64_t(s);
}

double toDate(const Value& v)
{
    switch (v.type()) {
    case VT::Date: return v.asDate();
    case VT::String: {
        double d;
        // The date reading goes first, so "1.5" is taken as a day and a month. A lone number such
        // as "45000" is no date text and falls through to be used as a day number.
        if (parseDate(v.str(), d))
            return d;
        if (parseNumber(v.str(), d) && isValidOleDate(d))
            return d;
        raise(13);
    }
    case VT::Null: raise(94);
    default: {
        double d = toDouble(v);
        // A number outside the date range is an overflow, whereas text with such a number was
        // refused as a type mismatch above.
        if (!isValidOleDate(d))
            raise(6);
        return d;
    }
    }
}

bool toBoolean(const Value& v)
{
    switch (v.type()) {
    case VT::Boolean: return v.asBool();
    case VT::Empty: return false;
    case VT::String: {
        std::string_view s = trim(v.str());
        // The words are tried before the number, in any case and also between number signs.
        if (equalsNoCase(s, "true") || equalsNoCase(s, "#true#"))
            return true;
        if (equalsNoCase(s, "false") || equalsNoCase(s, "#false#"))
            return false;
        double d;
        if (parseNumber(s, d))
            return d != 0;
        raise(13);
    }
    case VT::Null: raise(94);
    default: return toDouble(v) != 0;
    }
}

Value toNumeric(const Value& v)
{
    // Brings operands to a form the operators can rank: Empty and Boolean become Integer, text
    // becomes Double, and numbers keep their type. Null passes through unchanged.
    switch (v.type()) {
    case VT::Empty: return Value::integer(0);
    case VT::Boolean: return Value::integer(v.asBool() ? -1 : 0);
    case VT::String: {
        double d;
        if (!parseNumber(v.str(), d))
            raise(13);
        return Value::dbl(d);
    }
    case VT::Null: case VT::Byte: case VT::Integer: case VT::Long: case VT::Single: case VT::Double:
    case VT::Currency: case VT::Date:
        return v;
    default: raise(13);
    }
}

// ---- arithmetic ------------------------------------------------------------

namespace {

// Rank of a numeric type for the result of + - *.
int rank(VT t)
{
    // Ranks 1 to 3 are the whole-number types, which arith computes in int64, and arith tests for
    // 3 to find a Long. A new numbering has to keep both.
    switch (t) {
    case VT::Byte: return 1;
    case VT::Integer: return 2;
    case VT::Long: return 3;
    case VT::Single: return 4;
    case VT::Double: return 5;
    case VT::Currency: return 6;
    case VT::Date: return 7;
    default: return 5;
    }
}

// Returns the wanted type if the value fits and otherwise a wider one, so whole-number arithmetic
// does not overflow: Byte 200 + 100 gives Integer 300, Integer 30000 + 30000 gives Long 60000, and
// results beyond a Long become Double.
Value fromInt64(int64_t r, VT want)
{
    if (want == VT::Byte && r >= 0 && r <= 255)
        return Value::byte(uint8_t(r));
    if ((want == VT::Byte || want == VT::Integer) && r >= -32768 && r <= 32767)
        return Value::integer(int16_t(r));
    if (r >= INT32_MIN && r <= INT32_MAX)
        return Value::lng(int32_t(r));
    return Value::dbl(double(r));
}

Value fromDouble(double r, VT want)
{
    if (!std::isfinite(r))
        raise(6);
    // A Single result that is too large becomes a Double, not an error.
    if (want == VT::Single) {
        if (std::fabs(r) <= double(std::numeric_limits<float>::max()))
            return Value::single(float(r));
        return Value::dbl(r);
    }
    if (want == VT::Date) {
        if (!isValidOleDate(r))
            raise(6);
        return Value::date(r);
    }
    return Value::dbl(r);
}

int64_t intOf(const Value& v)
{
    switch (v.type()) {
    case VT::Byte: return v.asByte();
    case VT::Integer: return v.asInteger();
    case VT::Long: return v.asLong();
    default: return 0;
    }
}

enum class Arith { Add, Sub, Mul };

Value arith(const Value& a0, const Value& b0, Arith op)
{
    // Null is settled before any conversion, so Null plus unreadable text is Null and not error
    // 13.
    if (a0.isNull() || b0.isNull())
        return Value::null();
    Value a = toNumeric(a0), b = toNumeric(b0);
    VT ta = a.type(), tb = b.type();
    int ra = rank(ta), rb = rank(tb);
    VT res;
    if (ra <= 3 && rb <= 3) {
        res = ra >= rb ? ta : tb;
        // int64 is wide enough for every case: the largest product of two Longs is 2 to the power
        // 62.
        int64_t x = intOf(a), y = intOf(b);
        int64_t r = op == Arith::Add ? x + y : op == Arith::Sub ? x - y : x * y;
        return fromInt64(r, res);
    }
    if (ta == VT::Date || tb == VT::Date) {
        double r;
        double x = toDouble(a), y = toDouble(b);
        if (op == Arith::Mul)
            return fromDouble(x * y, VT::Double);
        r = op == Arith::Add ? x + y : x - y;
        // The difference of two dates is a number of days. A date with a number added or taken
        // away stays a date and must be in range.
        if (op == Arith::Sub && ta == VT::Date && tb == VT::Date)
            return fromDouble(r, VT::Double);
        return fromDouble(r, VT::Date);
    }
    if (ta == VT::Currency || tb == VT::Currency) {
        VT other = ta == VT::Currency ? tb : ta;
        if (other == VT::Single || other == VT::Double) {
            double x = toDouble(a), y = toDouble(b);
            return fromDouble(op == Arith::Add ? x + y : op == Arith::Sub ? x - y : x * y, VT::Double);
        }
        // Against whole numbers and other Currency values the sum and difference are taken on the
        // scaled integers, so they are exact.
        int64_t x = toCurrency(a), y = toCurrency(b);
        int64_t r;
        if (op == Arith::Mul) {
            // Both factors carry the scale, so one is divided out: 1.5 * 2 is 15000 * 20000 /
            // 10000 = 30000, which is 3.
            long double p = (long double)x * (long double)y / kCyScale;
            if (p > 9.2e18L || p < -9.2e18L)
                raise(6);
            r = int64_t(std::nearbyint(double(p)));
        } else if (__builtin_add_overflow(x, op == Arith::Sub ? -y : y, &r)) {
            raise(6);
        }
        return Value::currency(r);
    }
    // A Single survives only beside a Single, Byte or Integer. With a Long the result is a Double,
    // since a Single cannot hold every Long, 16777217 for one.
    res = (ta == VT::Double || tb == VT::Double) ? VT::Double
        : ((ta == VT::Single && rb == 3) || (tb == VT::Single && ra == 3)) ? VT::Double
        : VT::Single;
    double x = toDouble(a), y = toDouble(b);
    return fromDouble(op == Arith::Add ? x + y : op == Arith::Sub ? x - y : x * y, res);
}

}  // namespace

Value opAdd(const Value& a, const Value& b)
{
    // Two strings are joined, so "1" + "2" is "12"; a string with a number is added, so "1" + 2 is
    // 3.
    if (a.isString() && b.isString()) {
        checkStringLength(a.str().size() + b.str().size());
        return Value::string(a.str() + b.str());
    }
    // Empty beside a string leaves the string as it is, so text that is no number does not raise
    // here.
    if (a.isString() && b.isEmpty())
        return a;
    if (b.isString() && a.isEmpty())
        return b;
    return arith(a, b, Arith::Add);
}

Value opSub(const Value& a, const Value& b) { return arith(a, b, Arith::Sub); }
Value opMul(const Value& a, const Value& b) { return arith(a, b, Arith::Mul); }

Value opDiv(const Value& a0, const Value& b0)
{
    if (a0.isNull() || b0.isNull())
        return Value::null();
    Value a = toNumeric(a0), b = toNumeric(b0);
    double x = toDouble(a), y = toDouble(b);
    // 0 / 0 raises 6, any other division by zero raises 11.
    if (y == 0) {
        if (x == 0)
            raise(6);
        raise(11);
    }
    double r = x / y;
    // The result is a Single only when one takes part and no Double, Long or Currency does. Two
    // Integers give a Double: 1 / 2 is 0.5.
    bool single = (a.type() == VT::Single || b.type() == VT::Single) && a.type() != VT::Double &&
        b.type() != VT::Double && a.type() != VT::Long && b.type() != VT::Long &&
        a.type() != VT::Currency && b.type() != VT::Currency;
    return fromDouble(r, single ? VT::Single : VT::Double);
}

namespace {

int64_t integralOperand(const Value& v)
{
    switch (v.type()) {
    case VT::Byte: case VT::Integer: case VT::Long: return intOf(v);
    default: {
        double d = roundHalfEven(toDouble(v));
        if (!(d >= -2147483648.0 && d <= 2147483647.0))
            raise(6);
        return int64_t(d);
    }
    }
}

VT integralResult(const Value& a, const Value& b)
{
    // Everything that is neither Byte nor Integer counts as Long, since the operands have been
    // rounded into that range.
    auto k = [](VT t) { return t == VT::Byte ? 1 : t == VT::Integer ? 2 : 3; };
    int r = std::max(k(a.type()), k(b.type()));
    return r == 1 ? VT::Byte : r == 2 ? VT::Integer : VT::Long;
}

}  // namespace

Value opIntDiv(const Value& a0, const Value& b0)
{
    if (a0.isNull() || b0.isNull())
        return Value::null();
    Value a = toNumeric(a0), b = toNumeric(b0);
    int64_t x = integralOperand(a), y = integralOperand(b);
    // Tested after rounding, so a divisor of 0.4 raises 11 as well.
    if (y == 0)
        raise(11);
    return fromInt64(x / y, integralResult(a, b));
}

Value opMod(const Value& a0, const Value& b0)
{
    if (a0.isNull() || b0.isNull())
        return Value::null();
    Value a = toNumeric(a0), b = toNumeric(b0);
    int64_t x = integralOperand(a), y = integralOperand(b);
    if (y == 0)
        raise(11);
    // The remainder has the sign of the left operand: -7 Mod 3 is -1.
    return fromInt64(x % y, integralResult(a, b));
}

Value opPow(const Value& a0, const Value& b0)
{
    if (a0.isNull() || b0.isNull())
        return Value::null();
    double x = toDouble(toNumeric(a0)), y = toDouble(toNumeric(b0));
    // A negative base with a fractional exponent has no real result; ruling it out here leaves
    // overflow as the reason for a result that is not finite.
    if (x < 0 && y != std::floor(y))
        raise(5);
    if (x == 0 && y < 0)
        raise(5);
    double r = std::pow(x, y);
    if (!std::isfinite(r))
        raise(6);
    return Value::dbl(r);
}

Value opConcat(const Value& a, const Value& b)
{
    // Only two Nulls give Null; a single one counts as empty text.
    if (a.isNull() && b.isNull())
        return Value::null();
    std::string r = a.isNull() ? std::string() : toString(a);
    if (!b.isNull()) {
        std::string t = toString(b);
        checkStringLength(r.size() + t.size());
        r += t;
    }
    return Value::string(std::move(r));
}

Value opNeg(const Value& a0)
{
    if (a0.isNull())
        return a0;
    Value a = toNumeric(a0);
    switch (a.type()) {
    // A Byte cannot be negative, so the result is an Integer.
    case VT::Byte: return Value::integer(int16_t(-int(a.asByte())));
    // Negating the smallest value needs the wider type: -32768 gives the Long 32768, and the
    // smallest Long gives a Double.
    case VT::Integer: return fromInt64(-int64_t(a.asInteger()), VT::Integer);
    case VT::Long: return fromInt64(-int64_t(a.asLong()), VT::Long);
    case VT::Single: return Value::single(-a.asSingle());
    case VT::Currency:
        if (a.asCurrency() == INT64_MIN)
            raise(6);
        return Value::currency(-a.asCurrency());
    case VT::Date: return fromDouble(-a.asDate(), VT::Date);
    default: return Value::dbl(-toDouble(a));
    }
}

// ---- logical -------------------------------------------------------------------

namespace {

enum class Logic { And, Or, Xor, Eqv, Imp };

// Returns the operand's bits and, in kind, the type that decides the result type. True is -1, all
// bits set, which lets the same bitwise operations serve for Booleans.
int64_t logicOperand(const Value& v, VT& kind)
{
    switch (v.type()) {
    case VT::Boolean: kind = VT::Boolean; return v.asBool() ? -1 : 0;
    case VT::Byte: kind = VT::Byte; return v.asByte();
    case VT::Integer: kind = VT::Integer; return v.asInteger();
    case VT::Empty: kind = VT::Integer; return 0;
    case VT::String: {
        kind = VT::Long;
        double d = stringToNumberOrBool(v.str());
        d = roundHalfEven(d);
        if (!(d >= -2147483648.0 && d <= 2147483647.0))
            raise(6);
        return int64_t(d);
    }
    default: kind = VT::Long; return toLong(v);
    }
}

Value logic(const Value& a, const Value& b, Logic op)
{
    if (a.isNull() || b.isNull()) {
        // Null is unknown: the result is known only where the other side decides it.
        const Value& other = a.isNull() ? b : a;
        if (other.isNull())
            return Value::null();
        VT k;
        // The other side is converted even when the answer will be Null, so unreadable text beside
        // Null raises 13.
        int64_t o = logicOperand(other, k);
        if (op == Logic::And && o == 0)
            return k == VT::Boolean ? Value::boolean(false) : fromInt64(0, k == VT::Byte ? VT::Byte : k);
        if (op == Logic::Or && o == -1 && k == VT::Boolean)
            return Value::boolean(true);
        // a Imp b means (Not a) Or b, so a True on the right or a False on the left settles it
        // whatever the Null stands for.
        if (op == Logic::Imp && a.isNull() && o == -1)
            return k == VT::Boolean ? Value::boolean(true) : Value::null();
        if (op == Logic::Imp && b.isNull() && o == 0)
            return k == VT::Boolean ? Value::boolean(true) : fromInt64(-1, k);
        return Value::null();
    }
    VT ka, kb;
    int64_t x = logicOperand(a, ka), y = logicOperand(b, kb);
    int64_t r;
    switch (op) {
    case Logic::And: r = x & y; break;
    case Logic::Or: r = x | y; break;
    case Logic::Xor: r = x ^ y; break;
    case Logic::Eqv: r = ~(x ^ y); break;
    default: r = (~x) | y; break;
    }
    // Two Booleans give a Boolean. A Boolean with a number works on bits and ranks as an Integer:
    // True And 5 is 5.
    if (ka == VT::Boolean && kb == VT::Boolean)
        return Value::boolean(r != 0);
    auto k = [](VT t) { return t == VT::Byte ? 1 : (t == VT::Integer || t == VT::Boolean) ? 2 : 3; };
    int m = std::max(k(ka), k(kb));
    // The cast keeps the low eight bits: 5 Eqv 5 on Bytes is -1 in int64 and 255 as a Byte.
    if (m == 1)
        return Value::byte(uint8_t(r));
    if (m == 2)
        return Value::integer(int16_t(r));
    return Value::lng(int32_t(r));
}

}  // namespace

Value opAnd(const Value& a, const Value& b) { return logic(a, b, Logic::And); }
Value opOr(const Value& a, const Value& b) { return logic(a, b, Logic::Or); }
Value opXor(const Value& a, const Value& b) { return logic(a, b, Logic::Xor); }
Value opEqv(const Value& a, const Value& b) { return logic(a, b, Logic::Eqv); }
Value opImp(const Value& a, const Value& b) { return logic(a, b, Logic::Imp); }

Value opNot(const Value& a)
{
    switch (a.type()) {
    case VT::Null: return a;
    case VT::Boolean: return Value::boolean(!a.asBool());
    // The complement is computed as an int, and the cast brings it back to eight bits: Not 1 is
    // 254.
    case VT::Byte: return Value::byte(uint8_t(~a.asByte()));
    case VT::Integer: return Value::integer(int16_t(~a.asInteger()));
    case VT::Empty: return Value::integer(-1);
    case VT::String: {
        // A string that reads as a Boolean (not as a number) gives a Boolean.
        double d;
        if (!parseNumber(a.str(), d)) {
            std::string_view t = trim(a.str());
            if (equalsNoCase(t, "true") || equalsNoCase(t, "#true#"))
                return Value::boolean(false);
            if (equalsNoCase(t, "false") || equalsNoCase(t, "#false#"))
                return Value::boolean(true);
        }
        VT k;
        // Other text works as a Long after rounding: Not "5" is -6.
        return Value::lng(int32_t(~logicOperand(a, k)));
    }
    default: {
        VT k;
        int64_t x = logicOperand(a, k);
        return Value::lng(int32_t(~x));
    }
    }
}

// ---- comparison -------------------------------------------------------------

int compareText(std::string_view a, std::string_view b, bool textCompare)
{
    if (!textCompare) {
        int c = a.compare(b);
        // Reduced to -1, 0 or 1, because compareValues multiplies the result by a sign.
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Folds ASCII letters only, so the two cases of an accented letter stay different.
        char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
        if (x != y)
            return uint8_t(x) < uint8_t(y) ? -1 : 1;
    }
    // When one text begins with the other, the shorter one comes first.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Returns -1, 0 or 1, or 2 when either side is Null, which callers must test for before using the
// order. The const flags tell whether an operand was written in the script, and this decides a
// string against a number: a literal number makes the string a number, a literal string makes the
// number text, and with neither the string is always greater.
int compareValues(const Value& a, const Value& b, bool textCompare, bool aConst, bool bConst)
{
    if (a.isNull() || b.isNull())
        return 2;
    if (a.isObject() || b.isObject() || a.isArray() || b.isArray() || a.type() == VT::Error || b.type() == VT::Error)
        raise(13);
    bool as = a.isString(), bs = b.isString();
    if (as && bs)
        return compareText(a.str(), b.str(), textCompare);
    if (a.isEmpty() && b.isEmpty())
        return 0;
    if (as || bs) {
        const Value& s = as ? a : b;
        const Value& o = as ? b : a;
        bool sConst = as ? aConst : bConst;
        bool oConst = as ? bConst : aConst;
        int sign = as ? 1 : -1;  // result from the string's side
        // Empty equals an empty string and is less than any other.
        if (o.isEmpty())
            return sign * compareText(s.str(), "", textCompare);
        if (oConst && o.type() == VT::Boolean) {
            // True or False written in the script: a string that reads as a
            // Boolean is compared as one; any other string is greater.
            double d;
            std::string_view t = trim(s.str());
            // The words themselves only in their own spelling: "true" is no Boolean.
            bool known = t == "True" || equalsNoCase(t, "#true#") || t == "False" ||
                equalsNoCase(t, "#false#") || parseNumber(t, d);
            if (!known)
                return sign;
            // A numeric string counts by being nonzero, so "5" equals True. As True is -1, it
            // orders below False.
            int x = toBoolean(s) ? -1 : 0, y = o.asBool() ? -1 : 0;
            return sign * (x < y ? -1 : x > y ? 1 : 0);
        }
        if (oConst) {
            // A number written in the script against a string: the string is
            // read as a number (13 when it is none).
            double d;
            // Date text is tried only against a Date, and only after the number reading has
            // failed.
            if (!parseNumber(s.str(), d) && !(o.type() == VT::Date && parseDate(s.str(), d)))
                raise(13);
            double od = toDouble(o);
            int c = d < od ? -1 : d > od ? 1 : 0;
            return sign * c;
        }
        if (sConst)  // a string written in the script: the number as text
            return sign * compareText(s.str(), toString(o), textCompare);
        return sign;  // a number is less than a string
    }
    double x = toDouble(a), y = toDouble(b);
    // Widened to a Double, the Single 0.1 is about 0.1000000015 and would differ from the Double
    // 0.1; narrowing both makes them equal.
    if ((a.type() == VT::Single && b.type() == VT::Double) || (a.type() == VT::Double && b.type() == VT::Single)) {
        // A Single against a Double compares at single precision.
        float p = float(x), q = float(y);
        return p < q ? -1 : p > q ? 1 : 0;
    }
    // Compared as scaled integers, since large amounts that differ only in the last decimal can
    // become the same double.
    if (a.type() == VT::Currency && b.type() == VT::Currency) {
        int64_t p = a.asCurrency(), q = b.asCurrency();
        return p < q ? -1 : p > q ? 1 : 0;
    }
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace qrv::vbs
