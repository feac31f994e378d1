// The code-assist definitions of the script editor: keywords, functions with
// their parameters, and the values a parameter may take, read from the text
// file "auto." + the user-interface language id in hexadecimal beside the
// program. No widgets.
//
// File syntax, line by line: ";" in the first column is a comment; "#name"
// or "#name!help" a keyword; "*Name(" opens a function whose lines
// "+param as Type !help! (" name its parameters (a "(" at the end opens the
// parameter's value lists: one value a line, "+key" starts the list used
// when the earlier arguments, joined with "$$", are key; ")" closes) and
// whose line ") as Type !help" closes it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CCodeAssistParam {
public:
    std::string m_strName;
    std::string m_strType;
    std::string m_strHelp;
    // Value lists by key, in plain text order (the empty key first).
    std::map<std::string, std::vector<std::string>> m_Values;
};

class CCodeAssistItem {
public:
    std::string m_strName;
    std::string m_strHelp;
    std::string m_strReturnType;
    bool m_bFunction = false;
    std::vector<std::unique_ptr<CCodeAssistParam>> m_Params;

    void AddParameter(std::unique_ptr<CCodeAssistParam> param) { m_Params.push_back(std::move(param)); }
    // "Name(a as T,b as U) as R" for a function, the name for a keyword.
    void GetSignature(std::string& text, std::string& help) const;
};

class CCodeAssistDefs {
public:
    // Appends the definitions of the file; false when it cannot be opened.
    bool Load(const std::string& path);
    // The same from text already read (lines separated by LF or CR LF).
    void LoadText(std::string_view text);

    // "name!K!help" for each keyword, in file order.
    void GetKeywordList(std::vector<std::string>& list) const;
    // "name!F!signature - help" for each function, in file order.
    void GetFunctionList(std::vector<std::string>& list) const;
    // The values of parameter n of the function (name in any case): the
    // list under `key`, else its first list.
    void GetParameterValues(std::string_view function, const std::string& key, int n,
                            std::vector<std::string>& list) const;

    size_t Count() const { return m_Items.size(); }

    // The definition file for a language: folder + "auto." + id in lower-case
    // hexadecimal (folder ends with a separator).
    static std::string FileName(const std::string& folder, unsigned languageId);
    // Loads the file of the language, else the English one (1033); false
    // when neither opened.
    bool LoadForLanguage(const std::string& folder, unsigned languageId);

private:
    std::vector<std::unique_ptr<CCodeAssistItem>> m_Items;
};

// The call under the cursor that code assist asks about: the function's name,
// the arguments typed before the cursor joined with "$$", and their number.
struct CodeAssistCall {
    std::string name;
    std::string key;
    int count = 0;
};
CodeAssistCall FindCodeAssistCall(std::string_view line, int column);
