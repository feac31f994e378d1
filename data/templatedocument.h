// A template: what a run is measured against. It links an oven set-up (and
// through it an oven), a paint type and a probe layout, keeps three lists of
// overlay files, the result columns of up to five result tables, info texts,
// display options and the scripts of its events. A profile is a template plus
// the readings of a run and derives from this class.
//
// Links: 0 oven set-up, 1 paint type, 2 probe layout. Their paths are kept in
// the stored form ("$n$" library token, '\' separators) and resolved inside
// their library folder, without regard to case when the exact name is missing.
//
// Keys: (10, 0) name, (10, 1)[n] options (1-3 overlay counts, 4-8 column
// counts of tables 0-4, 15 temperature unit, 16 x-axis mode), (10, 2 + link)
// link path, (11 + list, n) overlay path, (14, n) result column, (15, n)
// script, (17, 26)[n] packed option pairs, (21, n) info text (1 operator).
#pragma once

#include "data/documenttype.h"
#include "data/ovendocument.h"
#include "data/ovensetupdocument.h"
#include "data/probedocument.h"
#include "data/productdocument.h"
#include "data/resultcolumn.h"
#include "data/subdocument.h"

#include <memory>
#include <string>
#include <vector>

class CTemplateDocument : public CSubDocument {
public:
    enum Link : int { kLinkOvenSetup = 0, kLinkProduct = 1, kLinkProbe = 2 };
    enum Option : int { kOptionTemperatureUnit = 15, kOptionXAxisMode = 16 };
    static constexpr int kOverlayLists = 3;
    static constexpr int kResultTables = 5;

    explicit CTemplateDocument(IDocumentOwner* owner = nullptr);
    ~CTemplateDocument() override;

    // --- Slots added after the base's --------------------------------------
    // The linked probe layout, or null.
    virtual CProbeDocument* GetProbeDocument() const { return m_pProbe.get(); }
    // Recalculation after the links or data changed; nothing in a template.
    virtual void Recalculate() {}
    // Deletes link `link`'s document; for a non-empty path a new document of
    // the link's type is opened from it (an open that fails leaves that
    // empty document linked). The answer is the open's.
    virtual bool AttachLink(int link, const std::string& path);

    CSubDocument* GetAs(int type) override;
    bool Read(qrv::File& file, int type) override;
    void Clear() override;
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;

    std::string GetName() const { return m_strName; }
    bool SetName(const std::string& name);
    int32_t GetOption(int n);
    bool SetOption(int n, int32_t value);
    int GetTemperatureUnit() { return GetOption(kOptionTemperatureUnit); }
    bool SetTemperatureUnit(int unit) { return SetOption(kOptionTemperatureUnit, unit); }
    int GetOption16() { return GetOption(kOptionXAxisMode); }
    bool SetOption16(int mode) { return SetOption(kOptionXAxisMode, mode); }

    // The stored (unexpanded) path of a link.
    bool GetLinkPath(int link, std::string& path);
    // Stores the path and attaches what it names; an empty path keeps the
    // linked document. A path that leaves its library folder is refused.
    bool SetLink(int link, const std::string& path);
    bool ClearLink(int link);
    COvenSetupDocument* GetOvenSetupDocument() const { return m_pOvenSetup.get(); }
    CProductDocument* GetLinkedProductDocument() const { return m_pProduct.get(); }
    COvenDocument* GetOvenDocument() const
    {
        return m_pOvenSetup ? m_pOvenSetup->GetOvenDocument() : nullptr;
    }
    // A stored link path made into a file path: library token expanded inside
    // its folder and the name found without regard to case. False (and an
    // empty path) when the path would leave its library folder.
    bool ResolveLinkPath(const std::string& stored, std::string& path) const;

    // Files of an overlay list: more than kMaxOverlayFiles only when the
    // template holds the last of them.
    static constexpr int kMaxOverlayFiles = 64;
    // Options 4 to 8 count the columns of the result tables (the columns,
    // blocks (14, n), are shared by all tables): more than kMaxResultColumns
    // only when the document holds the last of them.
    static constexpr int kMaxResultColumns = 64;
    int GetOverlayFileCount(int list);
    bool SetOverlayFileCount(int list, int count);
    bool GetOverlayFile(int list, int n, std::string& path);
    // Storing path n makes the count n + 1 when n is at most the count.
    bool SetOverlayFile(int list, int n, const std::string& path);
    // The overlay documents the profile opens from the lists.
    std::vector<std::unique_ptr<CSubDocument>>& GetOverlayDocuments() { return m_overlays; }

    // Column n is the same block in every table: the table does not take part.
    bool GetResultColumn(int table, int n, CResultColumn& record, std::string& title);
    bool SetResultColumn(int table, int n, CResultColumn& record, const std::string& title);
    // The column with its title's codes replaced ($$ kind name, $Z zone, $T
    // unit, $P1-$P3 parameters, $R rate unit, $H duration hint, $A1-$A3
    // durations).
    bool GetResultColumnTitle(int table, int n, CResultColumn& record, std::string& title, int temperatureUnit,
                              int durationStyle);
    // Parameter i (0-2) of a column for `probe` (-1: none): the stored value,
    // or by its source the linked paint type's maximum or minimum temperature.
    virtual int32_t GetResultColumnParameter(const CResultColumn& column, int i, int probe);

    bool GetScriptText(int n, std::string& text);
    bool SetScriptText(int n, const std::string& text);
    bool GetPackedOption(int n, int& low, int& high);
    bool SetPackedOption(int n, int low, int high);
    // Info text n; an empty operator (n = 1) answers the computer and user name.
    bool GetInfoText(int n, std::string& text);
    bool SetInfoText(int n, const std::string& text);

    // The last script error (line -1: none) and the script output text.
    int GetScriptErrorLine() const { return m_nErrorLine; }
    int GetScriptErrorPosition() const { return m_nErrorPosition; }
    const std::string& GetScriptErrorText() const { return m_strErrorText; }
    void SetScriptError(int line, int position, const std::string& text)
    {
        m_nErrorLine = line;
        m_nErrorPosition = position;
        m_strErrorText = text;
    }
    const std::string& GetScriptOutput() const { return m_strScriptOutput; }
    void SetScriptOutput(const std::string& text) { m_strScriptOutput = text; }

protected:
    bool CountsBorneOut() override;
    // Resolves a stored link path and attaches it; a path that leaves its
    // library folder is reported through the owner and links nothing.
    void attachStoredLink(int link, const std::string& stored);

    int m_nErrorLine = -1;
    int m_nErrorPosition = 0;
    std::string m_strErrorText;
    std::string m_strScriptOutput;
    std::string m_strName;
    std::unique_ptr<COvenSetupDocument> m_pOvenSetup;
    std::unique_ptr<CProductDocument> m_pProduct;
    std::unique_ptr<CProbeDocument> m_pProbe;
    std::vector<std::unique_ptr<CSubDocument>> m_overlays;
};

// The computer's name (up to 15 characters) and a backslash, then the user's
// logon name (up to 99 characters); false when no user name was found.
bool GetComputerUserName(std::string& text);
// The user's name as the system knows it: the full name of the user's
// account entry when it has one, else the logon name; false when neither
// was found.
bool GetSystemUserName(std::string& text);
