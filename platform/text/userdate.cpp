#include "platform/text/userdate.h"

#include "platform/text/oledate.h"

#include <cctype>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace qrv {
namespace {

struct Token {
    enum Kind { Number, Word, TimeSep } kind;
    long value = 0;
    int digits = 0;
    std::string word;
};

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int monthFromWord(const std::string& w)
{
    static const char* kEnglish[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
    if (w.size() >= 3)
        for (int m = 0; m < 12; ++m)
            if (w.compare(0, 3, kEnglish[m]) == 0)
                return m + 1;
    // The locale's own month names and abbreviations.
    locale_t loc = newlocale(LC_TIME_MASK, "", locale_t(0));
    int found = 0;
    if (loc) {
        for (int m = 0; m < 12 && !found; ++m) {
            const std::string full = lower(nl_langinfo_l(nl_item(MON_1 + m), loc));
            const std::string abbr = lower(nl_langinfo_l(nl_item(ABMON_1 + m), loc));
            if (w == full || (!abbr.empty() && w.compare(0, abbr.size(), abbr) == 0 && w.size() <= full.size()))
                found = m + 1;
        }
        freelocale(loc);
    }
    return found;
}

bool validDate(int y, int m, int d)
{
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

int fullYear(long y, int digits)
{
    if (digits <= 2 && y < 100)
        return int(y < 30 ? 2000 + y : 1900 + y);
    return int(y);
}

}  // namespace

std::string UserDateOrder()
{
    std::string order = "MDY";
    locale_t loc = newlocale(LC_TIME_MASK, "", locale_t(0));
    if (!loc)
        return order;
    const char* fmt = nl_langinfo_l(D_FMT, loc);
    std::string seen;
    for (const char* p = fmt; p && *p; ++p) {
        if (*p != '%' || !p[1])
            continue;
        ++p;
        if (*p == 'E' || *p == 'O')
            ++p;
        const char c = *p;
        const char part = (c == 'd' || c == 'e') ? 'D' : (c == 'm' || c == 'b' || c == 'B') ? 'M' : (c == 'y' || c == 'Y') ? 'Y' : 0;
        if (part && seen.find(part) == std::string::npos)
            seen += part;
        if (c == 'D')
            seen = "MDY";
        if (c == 'F')
            seen = "YMD";
    }
    freelocale(loc);
    if (seen.size() == 3)
        order = seen;
    return order;
}

bool ParseUserDateTime(std::string_view text, double& oleDate)
{
    return ParseDateTimeInOrder(text, UserDateOrder(), oleDate);
}

bool ParseDateTimeInOrder(std::string_view text, const std::string& order, double& oleDate)
{
    // Tokens: numbers, words, and ':' which marks the time part.
    std::vector<Token> tokens;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (std::isdigit(c)) {
            Token t{Token::Number};
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
                if (t.digits < 9)
                    t.value = t.value * 10 + (text[i] - '0');
                ++t.digits;
                ++i;
            }
            tokens.push_back(t);
        } else if (std::isalpha(c) || c >= 0x80) {
            Token t{Token::Word};
            while (i < text.size() && (std::isalpha(static_cast<unsigned char>(text[i])) ||
                                       static_cast<unsigned char>(text[i]) >= 0x80))
                t.word += text[i++];
            t.word = lower(t.word);
            tokens.push_back(t);
        } else if (c == ':') {
            tokens.push_back(Token{Token::TimeSep});
            ++i;
        } else if (c == ' ' || c == '\t' || c == '/' || c == '-' || c == '.' || c == ',') {
            ++i;
        } else {
            return false;
        }
    }
    // Time: a number followed by ':' and one or two more numbers, then AM/PM.
    int hour = -1, minute = 0, second = 0;
    std::vector<Token> date;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (hour < 0 && tokens[i].kind == Token::Number && i + 2 < tokens.size() + 0 &&
            tokens[i + 1].kind == Token::TimeSep && tokens[i + 2].kind == Token::Number) {
            hour = int(tokens[i].value);
            minute = int(tokens[i + 2].value);
            i += 2;
            if (i + 2 < tokens.size() && tokens[i + 1].kind == Token::TimeSep && tokens[i + 2].kind == Token::Number) {
                second = int(tokens[i + 2].value);
                i += 2;
            }
            if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::Word &&
                (tokens[i + 1].word == "am" || tokens[i + 1].word == "pm")) {
                if (hour < 1 || hour > 12)
                    return false;
                hour = hour % 12 + (tokens[i + 1].word == "pm" ? 12 : 0);
                ++i;
            }
            continue;
        }
        if (tokens[i].kind == Token::TimeSep)
            return false;
        date.push_back(tokens[i]);
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    double result = 0;
    if (!date.empty()) {
        int y = 0, m = 0, d = 0;
        std::vector<Token> numbers;
        for (const auto& t : date) {
            if (t.kind == Token::Word) {
                const int month = monthFromWord(t.word);
                if (!month || m)
                    return false;  // a weekday or other word is not understood
                m = month;
            } else {
                numbers.push_back(t);
            }
        }
        if (m) {
            // A month name: the other two numbers are day and year, year first when it is long.
            if (numbers.size() != 2)
                return false;
            const bool yearFirst = numbers[0].digits > 2 || order[0] == 'Y';
            const Token& yt = yearFirst ? numbers[0] : numbers[1];
            const Token& dt = yearFirst ? numbers[1] : numbers[0];
            y = fullYear(yt.value, yt.digits);
            d = int(dt.value);
        } else if (numbers.size() == 3) {
            std::string ord = numbers[0].digits > 2 ? std::string("YMD") : order;
            for (size_t k = 0; k < 3; ++k) {
                const char part = ord[k];
                if (part == 'Y')
                    y = fullYear(numbers[k].value, numbers[k].digits);
                else if (part == 'M')
                    m = int(numbers[k].value);
                else
                    d = int(numbers[k].value);
            }
        } else {
            return false;
        }
        if (!validDate(y, m, d))
            return false;
        result = toOleDate(CivilTime{y, m, d, 0, 0, 0, 0});
    } else if (hour < 0) {
        return false;
    }
    const double fraction = hour < 0 ? 0.0 : ((hour * 60.0 + minute) * 60.0 + second) / 86400.0;
    oleDate = result >= 0 ? result + fraction : result - fraction;
    return true;
}

}  // namespace qrv
