/*
 * Turns definition text into a list of keywords and functions, answers lookups from that list and
 * works out which call the cursor stands in. LoadText walks the text with one LineReader and hands
 * it by reference to readFunction, which passes it on to parseParameterLine and readValueGroups.
 * Each nested block thus consumes its own lines, and the outer loop resumes behind it. Items stay
 * in file order, and a further load appends to them. FindCodeAssistCall needs no definitions, just
 * the line and the cursor column.
 */
#include "views/scripteditor/codeassist.h"

#include "platform/text/cp1252.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Returns s.size() when nothing but blanks follows, which the callers test to recognise an empty
// line.
size_t skipBlanks(std::string_view s, size_t i)
{
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return i;
}

// Folds the ASCII letters A to Z alone, so the result does not depend on the locale; bytes of
// accented letters must match exactly.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The lines of a text, without their line ends.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text) {}
    bool Next(std::string_view& line)
    {
        // The position can lie one past the end after a last line without a line feed, hence >=
        // here. A final line feed yields no extra empty line: "a\r\n" gives "a" and then false.
        if (m_pos >= m_text.size())
            return false;
        size_t end = m_text.find('\n', m_pos);
        if (end == std::string_view::npos)
            end = m_text.size();
        line = m_text.substr(m_pos, end - m_pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        m_pos = end + 1;
        return true;
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

void addKeyword(std::vector<std::unique_ptr<CCodeAssistItem>>& items, std::string_view text)
{
    auto item = std::make_unique<CCodeAssistItem>();
    // The last "!" divides name and help, so "a!b!c" becomes the name "a!b" with the help "c".
    // With "!" in first place there would be no name, and the whole text is kept as the name.
    const size_t bang = text.rfind('!');
    if (bang != std::string_view::npos && bang > 0) {
        item->m_strName = std::string(text.substr(0, bang));
        item->m_strHelp = std::string(text.substr(bang + 1));
    } else {
        item->m_strName = std::string(text);
    }
    items.push_back(std::move(item));
}

// "as" as a word at `i`.
bool isAsAt(std::string_view s, size_t i)
{
    // `i` may equal the length but not exceed it, since compare throws beyond the end. The blank
    // or end after the word keeps "assign" from passing as "as".
    return s.compare(i, 2, "as") == 0 && (i + 2 == s.size() || isBlank(s[i + 2]));
}

// The value lists of a parameter, up to the line starting with ")".
void readValueGroups(CCodeAssistParam& param, LineReader& reader)
{
    // The list under the empty key is created even if no value follows; GetParameterValues relies
    // on it as the fallback. The pointer stays valid while keys are added, because a std::map does
    // not move its elements.
    std::vector<std::string>* current = &param.m_Values[std::string()];
    current->clear();
    std::string_view line;
    while (reader.Next(line)) {
        const size_t i = skipBlanks(line, 0);
        if (i == line.size())
            continue;
        if (line[i] == ')')
            return;
        if (line[i] == '+') {
            // The key is everything behind "+", trailing blanks included, and must match the
            // joined arguments exactly. A key that occurs twice keeps its last list.
            current = &param.m_Values[std::string(line.substr(i + 1))];
            current->clear();
            continue;
        }
        current->push_back(std::string(line.substr(i)));
    }
}

// For "mode as Integer !The mode! (" the name is "mode", the type "Integer" and the help "The
// mode"; the bracket behind the second "!" then announces value lists. Without "as" the parameter
// has a name alone.
void parseParameterLine(CCodeAssistItem& item, std::string_view text, LineReader& reader)
{
    auto param = std::make_unique<CCodeAssistParam>();
    size_t i = 0;
    while (i < text.size() && !isBlank(text[i]))
        ++i;
    param->m_strName = std::string(text.substr(0, i));
    i = skipBlanks(text, i);
    bool values = false;
    if (isAsAt(text, i)) {
        i = skipBlanks(text, i + 2);
        size_t end = i;
        while (end < text.size() && !isBlank(text[end]))
            ++end;
        param->m_strType = std::string(text.substr(i, end - i));
        const size_t bang = text.find('!', end);
        if (bang != std::string_view::npos) {
            size_t close = text.find('!', bang + 1);
            if (close == std::string_view::npos)
                close = text.size();
            param->m_strHelp = std::string(text.substr(bang + 1, close - bang - 1));
            // Help without a closing "!" runs to the end of the text, where close + 1 would point
            // past it; the clamp keeps the index in range.
            const size_t after = skipBlanks(text, close + 1 > text.size() ? text.size() : close + 1);
            values = after < text.size() && text[after] == '(';
        }
    }
    // The value lines must be consumed here, or their closing ")" would end the whole function in
    // readFunction.
    if (values)
        readValueGroups(*param, reader);
    item.AddParameter(std::move(param));
}

void readFunction(std::vector<std::unique_ptr<CCodeAssistItem>>& items, std::string_view text, LineReader& reader)
{
    auto item = std::make_unique<CCodeAssistItem>();
    item->m_bFunction = true;
    const size_t bracket = text.rfind('(');
    item->m_strName = std::string(bracket != std::string_view::npos && bracket > 0 ? text.substr(0, bracket) : text);
    std::string_view line;
    while (reader.Next(line)) {
        const size_t i = skipBlanks(line, 0);
        if (i == line.size())
            continue;
        if (line[i] == '+') {
            parseParameterLine(*item, line.substr(i + 1), reader);
            continue;
        }
        // Lines that start with neither "+" nor ")" are passed over. If the text ends before a ")"
        // line, the function is still added with what was read.
        if (line[i] != ')')
            continue;
        size_t j = skipBlanks(line, i + 1);
        if (isAsAt(line, j)) {
            j = skipBlanks(line, j + 2);
            size_t end = j;
            // The type also ends at ")", so a bracket directly behind it does not become part of
            // the name.
            while (end < line.size() && !isBlank(line[end]) && line[end] != ')')
                ++end;
            item->m_strReturnType = std::string(line.substr(j, end - j));
            j = skipBlanks(line, end);
            if (j < line.size() && line[j] == '!')
                item->m_strHelp = std::string(line.substr(j + 1));
        }
        break;
    }
    items.push_back(std::move(item));
}

}  // namespace

void CCodeAssistItem::GetSignature(std::string& text, std::string& help) const
{
    text = m_strName;
    if (m_bFunction) {
        text += '(';
        for (size_t i = 0; i < m_Params.size(); ++i) {
            if (i)
                text += ',';
            text += m_Params[i]->m_strName + " as " + m_Params[i]->m_strType;
        }
        text += ") as " + m_strReturnType;
    }
    help = m_strHelp;
}

bool CCodeAssistDefs::Load(const std::string& path)
{
    // Binary mode hands the bytes to the conversion unchanged; LineReader deals with the CR of
    // each CR LF.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    // The definition files are code page 1252 text.
    LoadText(qrv::cp1252ToUtf8(bytes.str()));
    return true;
}

void CCodeAssistDefs::LoadText(std::string_view text)
{
    LineReader reader(text);
    std::string_view line;
    while (reader.Next(line)) {
        // A comment needs its ";" in the first column, while "#" and "*" may be indented. Other
        // lines outside a function are ignored.
        if (!line.empty() && line[0] == ';')
            continue;
        const size_t i = skipBlanks(line, 0);
        if (i == line.size())
            continue;
        if (line[i] == '#')
            addKeyword(m_Items, line.substr(i + 1));
        else if (line[i] == '*')
            readFunction(m_Items, line.substr(i + 1), reader);
    }
}

void CCodeAssistDefs::GetKeywordList(std::vector<std::string>& list) const
{
    list.clear();
    for (const auto& item : m_Items)
        if (!item->m_bFunction)
            list.push_back(item->m_strName + "!K!" + item->m_strHelp);
}

void CCodeAssistDefs::GetFunctionList(std::vector<std::string>& list) const
{
    list.clear();
    for (const auto& item : m_Items) {
        if (!item->m_bFunction)
            continue;
        std::string signature, help;
        item->GetSignature(signature, help);
        std::string entry = item->m_strName + "!F!" + signature;
        if (!help.empty())
            entry += " - " + help;
        list.push_back(std::move(entry));
    }
}

void CCodeAssistDefs::GetParameterValues(std::string_view function, const std::string& key, int n,
                                         std::vector<std::string>& list) const
{
    list.clear();
    for (const auto& item : m_Items) {
        if (!item->m_bFunction || !equalsNoCase(item->m_strName, function))
            continue;
        // The first function of that name decides: a bad index or a parameter without lists leaves
        // the result empty, and later functions of the same name are not consulted.
        if (n < 0 || size_t(n) >= item->m_Params.size())
            return;
        const auto& lists = item->m_Params[size_t(n)]->m_Values;
        if (lists.empty())
            return;
        auto found = lists.find(key);
        // The empty key sorts first in the map, so the fallback is the list of values given before
        // any "+key" line.
        if (found == lists.end())
            found = lists.begin();
        list = found->second;
        return;
    }
}

std::string CCodeAssistDefs::FileName(const std::string& folder, unsigned languageId)
{
    // An unsigned of 32 bits needs at most 8 hexadecimal digits, so the name fits with room to
    // spare. Language 1033 gives "auto.409".
    char name[32];
    std::snprintf(name, sizeof name, "auto.%x", languageId);
    return folder + name;
}

bool CCodeAssistDefs::LoadForLanguage(const std::string& folder, unsigned languageId)
{
    return Load(FileName(folder, languageId)) || Load(FileName(folder, 1033));
}

CodeAssistCall FindCodeAssistCall(std::string_view line, int column)
{
    CodeAssistCall call;
    const size_t c = size_t(std::max(0, std::min(column, int(line.size()))));
    auto isWord = [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
    };
    size_t bracket = std::string_view::npos;
    // Looks left from the cursor, so the nearest bracket wins: in "Outer(Inner(" it is the one of
    // Inner. A bracket right at the cursor is not counted.
    for (size_t i = c; i-- > 0;)
        if (line[i] == '(') {
            bracket = i;
            break;
        }
    size_t scan = line.size();
    if (bracket != std::string_view::npos && bracket > 0) {
        size_t start = bracket;
        while (start > 0 && isBlank(line[start - 1]))
            --start;
        while (start > 0 && isWord(line[start - 1]))
            --start;
        call.name = std::string(line.substr(start, bracket - start));
        scan = bracket + 1;
    } else {
        // Without a bracket the first word of the line is taken as the name, as in a call written
        // "Name a,b". Arguments start behind the first blank or bracket after it; a cursor still
        // inside the name therefore finds none.
        size_t start = skipBlanks(line, 0), end = start;
        while (end < line.size() && isWord(line[end]))
            ++end;
        call.name = std::string(line.substr(start, end - start));
        for (size_t i = end; i < line.size(); ++i)
            if (line[i] == '(' || isBlank(line[i])) {
                scan = i + 1;
                break;
            }
    }
    // With "Foo(1, 2," and the cursor at column 9, scan goes from 4 to 6 to 9, giving the key
    // "1$$2" and the count 2. An argument the cursor stands in is taken whole, up to its comma.
    while (scan < c && scan < line.size()) {
        scan = skipBlanks(line, scan);
        size_t comma = line.find(',', scan);
        if (comma == std::string_view::npos)
            comma = line.size();
        if (call.count)
            call.key += "$$";
        call.key += std::string(line.substr(scan, comma - scan));
        ++call.count;
        scan = comma + 1;
    }
    return call;
}
