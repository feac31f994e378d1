// The base of the eight document types: the block list of one document file,
// keyed and typed access to the values in it, opening, reading and writing,
// library paths, and the two in-memory companions every document has (graph
// annotations and the zoom-range table).
//
// Each document keeps its own modified mark. A change to any of its blocks
// sets it (and the mark of the document that links this one, if any, and the
// owner is told); writing the document clears it, except while a copy is
// being saved under another name.
#pragma once

#include "data/datadisk.h"
#include "graph/records/annotation.h"
#include "platform/base/types.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace qrv {
class ContentHash;
class File;
class FileError;
}  // namespace qrv

class CSubDocument;

// The framework document that owns a sub-document: files are opened and
// failures reported through it, and it hears of changes to the modified mark.
class IDocumentOwner {
public:
    virtual ~IDocumentOwner() = default;
    // A failure to open or save `path`; `error` is null when the cause is not a file error.
    virtual void ReportSaveLoadException(const std::string& path, const qrv::FileError* error, bool saving,
                                         int defaultPromptId) = 0;
    virtual void SubDocumentModified(CSubDocument* document, bool modified) {}
};

// A list control's header as the layout helpers see it.
class IHeaderLayout {
public:
    virtual ~IHeaderLayout() = default;
    virtual int GetColumnCount() const = 0;
    virtual bool SetColumnWidth(int column, int width) = 0;
    // Width of the item at display position p; false when it has none.
    virtual bool GetItemWidth(int position, int& width) const = 0;
    virtual std::vector<int> GetOrder() const = 0;
    virtual bool SetOrder(const std::vector<int>& order) = 0;
};

// Prompt ids of load and save failures, as the framework numbers them.
enum : int { AFX_IDP_FAILED_TO_OPEN_DOC = 0xF103, AFX_IDP_FAILED_TO_SAVE_DOC = 0xF104 };
// The prompt of a document that another one links to (a template's or a
// profile's oven set-up, a set-up's oven...) and that cannot be opened: one
// message, whatever the cause (missing, a folder, a dangling link, damaged),
// with the cause on a line of its own.
enum : int { IDP_LINKED_DOCUMENT_FAILED = 60012, IDS_LINKED_DOCUMENT_DAMAGED = 60013 };

class CSubDocument : public IBlockOwner {
public:
    explicit CSubDocument(IDocumentOwner* owner = nullptr);
    virtual ~CSubDocument();
    CSubDocument(const CSubDocument&) = delete;
    CSubDocument& operator=(const CSubDocument&) = delete;

    // Virtual operations, in the order the document types override them.
    virtual CSubDocument* GetAsEx(int type, bool flag);
    virtual CSubDocument* GetAs(int type);
    // Expands a leading "$n$" library token to the library's folder. A path
    // whose rest would leave that folder becomes empty and false is returned.
    virtual bool ExpandPath(std::string& path) const;
    virtual std::string GetPath() const { return m_strPath; }
    virtual std::string GetTitle() const { return m_strTitle; }
    virtual void SetModified(bool flag);
    virtual bool AttachBlocks(CDataDisk* first, int type);
    virtual bool Read(qrv::File& file, int type);
    virtual bool Write(qrv::File& file);
    virtual bool SaveAs(const std::string& path);
    virtual void Clear();
    virtual bool InitNew(int type, const std::string& path, int value1, int value2, int value3);
    virtual bool Open(const std::string& path, int type);
    virtual bool IsNew() const { return m_bStructureOpen; }
    virtual void AllocZoomTable(int count);

    // Block list.
    bool AppendBlock(CDataDisk* block);
    CDataDisk* FindBlockFrom(int tag, int index, CDataDisk* start) const;
    CDataDisk* FindBlock(int tag, int index) const;
    CDataDisk* FindNextBlock(int tag, int index, CDataDisk* block) const;
    CDataDisk* GetFirstBlock() const { return m_pFirst; }
    bool RemoveBlocks(int tag, int index);
    CDataDisk* GetBlock(int tag, int index, uint16_t kind, int32_t declaredSize);
    bool CopyBlocks(const CSubDocument& other, int tag, int index);
    bool MergeBlocks(const CSubDocument& other, int excludedTag);
    bool ReplaceBlocksOfTags(const CSubDocument& other, int tag1, int tag2 = -1, int tag3 = -1, int tag4 = -1,
                             int tag5 = -1);
    bool WasBlockCreated() const { return m_bCreated; }
    size_t GetBlockCount() const;

    // A count a document keeps of its own items (zones, controls, probes,
    // constraints, listed files), as far as the document bears it out: a
    // count up to `limit` (as many as the program itself makes) stands; a
    // larger one only when the document holds the last item it counts,
    // otherwise it is taken as `limit`. So what is allocated or looped over
    // for a count is bounded by what the file holds, not by what it says.
    static int32_t BorneCount(int32_t count, int32_t limit, bool lastHeld)
    {
        return count <= limit || lastHeld ? count : limit;
    }
    // Whether the int16 or int32 array (tag, index) holds element n.
    bool HoldsElement(int tag, int index, int64_t n) const;
    // Whether the block (tag, n) exists; n beyond a 16-bit index never does.
    bool HoldsBlock(int tag, int64_t n) const;

    // Keyed typed values.
    int16_t GetShortValue(int tag, int index, int n, int16_t defaultValue);
    bool SetShortValue(int tag, int index, int16_t value, int n);
    int32_t GetLongValue(int tag, int index, int n, int32_t defaultValue);
    bool SetLongValue(int tag, int index, int32_t value, int n);
    bool GetDateValue(int tag, int index, double& date, int n);
    bool SetDateValue(int tag, int index, double date, int n);
    bool GetStringValue(int tag, int index, std::string& text);
    std::string GetStringValue(int tag, int index);
    bool SetStringValue(int tag, int index, const std::string& text);
    bool GetStructValue(int tag, int index, void* destination, int size);
    bool SetStructValue(int tag, int index, const void* source, int size);
    // SetStructValue with bytes the block keeps without copying them (see CDataDisk::AdoptStruct).
    bool AdoptStructValue(int tag, int index, std::shared_ptr<const uint8_t> bytes, int size);
    int32_t GetStructSize(int tag, int index, int32_t defaultSize);

    // Paths, files and companions.
    void SetPath(const std::string& fullPath);
    static bool ParseLibraryPath(const std::string& path, std::string& folder, std::string& name);
    bool GetZoomRange(int n, int32_t& start, int32_t& end) const;
    bool SetZoomRange(int n, int32_t start, int32_t end);
    int GetZoomTableCount() const { return int(m_zoom.size()); }
    bool AddAnnotation(const CGraphAnnotation& annotation);
    int FindAnnotation(int key) const;
    int SetAnnotation(const CGraphAnnotation& annotation);
    int RemoveAnnotation(int kind);
    const std::vector<CGraphAnnotation>& GetAnnotations() const { return m_annotations; }
    bool RestoreHeaderLayout(IHeaderLayout& header, int tag, int index);
    bool SaveHeaderLayout(IHeaderLayout& header, int tag, int index);
    int32_t GetHeaderLayoutValue(int tag, int index, int field, int column);

    // Colour words: an RGB colour in bits 0-23 and a flag in the top byte;
    // flag 0 means "the program's colour setting `setting`".
    static int32_t MakeColourWord(qrv::Colour colour, int flag);
    static qrv::Colour SplitColourWord(int32_t word, int& flag, int setting);

    int GetTypeNumber() const { return m_nType; }
    IDocumentOwner* GetOwner() const { return m_pOwner; }
    void SetOwner(IDocumentOwner* owner) { m_pOwner = owner; }
    bool OwnsBlocks() const { return m_bOwnsBlocks; }
    bool IsSavingAs() const { return m_bSavingAs != 0; }

    // This document's own modified mark.
    bool IsModified() const { return m_bModified; }
    // Adds what tells this document's state apart to `hash` without reading
    // its payloads: its type, every block's header and stamp in list order,
    // the zoom ranges and the annotations' stamp. Equal additions are the
    // same blocks with the same bytes; any change of a block, the list, the
    // zoom table or the annotations adds something else.
    void AddStateTo(qrv::ContentHash& hash) const;
    // A document linked by this one passes its changes up to it.
    void SetLinkingDocument(CSubDocument* parent) { m_pLinkingDocument = parent; }
    // True when the last read stopped early: a header cut short or a payload
    // longer than the rest of the file.
    bool IsDamaged() const { return m_bDamaged; }
    // True when the last read met a block header no writer makes (a kind word
    // of 0, what a zeroed or overwritten file holds): the file is no block
    // file and is refused as a whole rather than read block by block.
    bool IsUnsound() const { return m_bUnsound; }

    // Keeps the modified mark through code that only reads: a get may create a block.
    class PreserveModified {
    public:
        explicit PreserveModified(CSubDocument& d) : m_doc(d), m_flag(d.IsModified()) {}
        ~PreserveModified() { m_doc.SetOwnModified(m_flag); }

    private:
        CSubDocument& m_doc;
        bool m_flag;
    };

protected:
    void BlockChanged() override;
    void SetOwnModified(bool flag);
    // Reads every block of an open file into the list; false when reading stopped early.
    bool ReadBlocks(qrv::File& file);
    // After a read: false when a count the document keeps claims more items
    // than the program makes and the file holds (the read then fails and the
    // file is refused as not sound).
    virtual bool CountsBorneOut() { return true; }
    bool WriteBlocks(qrv::File& file);

    int32_t m_nType = 0;
    IDocumentOwner* m_pOwner = nullptr;
    bool m_bStructureOpen = false;
    bool m_bCreated = false;
    bool m_bOwnsBlocks = true;
    uint8_t m_bSavingAs = 0;
    std::vector<CGraphAnnotation> m_annotations;
    // New with every change of the annotations (see AddStateTo).
    uint64_t m_annotationStamp = CDataDisk::NewStamp();
    std::vector<std::pair<int32_t, int32_t>> m_zoom;
    std::string m_strTitle;
    std::string m_strPath;

private:
    static uint32_t keyOf(int tag, int index) { return (uint32_t(uint16_t(tag)) << 16) | uint16_t(index); }
    void indexBlock(CDataDisk* block);
    void rebuildIndex() const;
    void catchUpWithChain() const;

    CDataDisk* m_pFirst = nullptr;
    mutable CDataDisk* m_pLast = nullptr;
    bool m_bModified = false;
    bool m_bDamaged = false;
    bool m_bUnsound = false;
    CSubDocument* m_pLinkingDocument = nullptr;
    // First block of each (tag, index), so keyed access stays constant-time.
    mutable std::unordered_map<uint32_t, CDataDisk*> m_index;
    mutable bool m_indexValid = true;
};

// Creates the missing folders of a file path; failures are ignored.
void CreatePathFolders(const std::string& filePath);
