/*
 * Keeps a document as a chain of tagged blocks, moves that chain to and from a file and gives
 * typed access to the values in it. Read builds the chain through AppendBlock. The typed getters
 * and setters go through GetBlock, which creates a block that is absent, so even reading a value
 * can lengthen the chain. A lookup index shadows the chain and is rebuilt on demand once marked
 * invalid. A document owns its blocks unless AttachBlocks lent it another's. Zoom ranges and
 * annotations lie beside the chain and are not written by WriteBlocks.
 */
#include "data/subdocument.h"

#ifndef QRV_READER_BUILD
#include "data/contenthash.h"
#endif
#include "data/librarypath.h"
#include "data/uiservices.h"
#include "platform/file/file.h"
#include "settings/settings.h"

#include <cerrno>
#include <cstring>
#include <system_error>

CSubDocument::CSubDocument(IDocumentOwner* owner) : m_pOwner(owner) {}

CSubDocument::~CSubDocument()
{
    // Clear is virtual; the base part is what remains at this point.
    CSubDocument::Clear();
}

CSubDocument* CSubDocument::GetAsEx(int type, bool) { return GetAs(type); }

CSubDocument* CSubDocument::GetAs(int type) { return m_nType == type ? this : nullptr; }

// Rewrites the path in place, also when it returns false because the expansion reports the path as
// not inside the library.
bool CSubDocument::ExpandPath(std::string& path) const
{
#ifdef QRV_READER_BUILD
    // The reader has no library folders: a stored path stays as it is.
    return true;
#else
    bool inside = true;
    path = qrv::ExpandLibraryPath(path, &inside);
    return inside;
#endif
}

// The owner hears only of real changes, and after the flag is stored, so it sees the new state if
// it asks back.
void CSubDocument::SetOwnModified(bool flag)
{
    const bool changed = m_bModified != flag;
    m_bModified = flag;
    if (changed && m_pOwner)
        m_pOwner->SubDocumentModified(this, flag);
}

// A document without blocks ignores the call, whether the mark is to be set or cleared.
void CSubDocument::SetModified(bool flag)
{
    if (m_pFirst)
        SetOwnModified(flag);
}

// Marks this document and every document up the chain of links, so a change in a linked document
// also counts as a change of those that use it. The walk ends at a null link; the links must not
// form a ring.
void CSubDocument::BlockChanged()
{
    SetOwnModified(true);
    for (CSubDocument* d = m_pLinkingDocument; d; d = d->m_pLinkingDocument)
        d->SetOwnModified(true);
}

// Borrows a chain that another document owns and must keep alive as long as it is used here. Clear
// has to run first: it still needs the old ownership flag to delete the old blocks, and it sets
// the flag back to true. A null chain leaves the document empty and returns false.
bool CSubDocument::AttachBlocks(CDataDisk* first, int type)
{
    Clear();
    m_nType = type;
    m_bStructureOpen = false;
    m_bOwnsBlocks = false;
    m_pFirst = first;
    m_pLast = first;
    // Appending works at the end of the chain, so the last block has to be found.
    while (m_pLast && m_pLast->m_pNext)
        m_pLast = m_pLast->m_pNext;
    m_indexValid = false;
    return first != nullptr;
}

// Reads block after block to the end of the file. A file that ends early is marked damaged but
// keeps the blocks read so far; one with a block of kind 0 is also marked unsound, which makes
// Open refuse it.
bool CSubDocument::ReadBlocks(qrv::File& file)
{
    const uint64_t length = file.length();
    file.seek(0);
    bool ok = true;
    m_bUnsound = false;
    while (ok && file.position() < length) {
        // The kind is in bytes 14 and 15, low byte first. The test below masks off the top bit, so
        // a word of 0x8000 counts as kind 0 too.
        uint8_t header[CDataDisk::kHeaderSize];
        if (file.read(header, sizeof header) < sizeof header) {
            ok = false;
            break;
        }
        // Kind 0 is no kind at all: a run of zero bytes (a file zeroed by a
        // crash, a sparse or preallocated file) would otherwise become one
        // empty block per 18 bytes, many times the file's size in memory.
        // Reading stops at once; the caller refuses the file.
        if (((header[14] | (header[15] << 8)) & 0x7FFF) == 0) {
            m_bUnsound = true;
            ok = false;
            break;
        }
        auto* block = new CDataDisk(header);
        ok = block->Read(file, length);
        AppendBlock(block);  // kept also when its payload was refused
    }
    m_bDamaged = !ok;
    return ok;
}

// The type is set after Clear, which resets it to 0. A chain that was read in full can still be
// refused when its counts are not borne out; a file cut short returns before that check.
bool CSubDocument::Read(qrv::File& file, int type)
{
    Clear();
    m_nType = type;
    m_bStructureOpen = false;
    SetPath(file.path().string());
    if (!ReadBlocks(file))
        return false;
    if (!CountsBorneOut()) {
        m_bUnsound = true;
        return false;
    }
    return true;
}

// Looks without creating: FindBlock leaves the chain alone, where a typed getter would add the
// missing block. The 64-bit number is compared before anything narrows it.
bool CSubDocument::HoldsElement(int tag, int index, int64_t n) const
{
    const CDataDisk* b = FindBlock(tag, index);
    return b && n >= 0 && n < b->GetElementCount();
}

// Block indexes have 16 bits, so 65537 would narrow to 1 and could match the wrong block. A
// negative number is refused because -1 means "any index" to FindBlock.
bool CSubDocument::HoldsBlock(int tag, int64_t n) const
{
    return n >= 0 && n <= 0x7FFF && FindBlock(tag, int(n)) != nullptr;
}

// Goes on after a block that fails, so the others are still tried, and returns false if one of
// them or the flush failed.
bool CSubDocument::WriteBlocks(qrv::File& file)
{
    file.seek(0);
    bool ok = true;
    for (CDataDisk* b = m_pFirst; b; b = b->m_pNext)
        if (!b->Write(file))
            ok = false;
    try {
        file.flush();  // blocks are buffered: a failure can surface only here
    } catch (const qrv::FileError& e) {
        // Reported only when all blocks went through; otherwise the flush error adds no second
        // report here.
        if (ok)
            ReportBlockWriteError(e.osError(), file.displayPath().string());
        ok = false;
    }
    return ok;
}

// Refuses a document that merely borrows its blocks; writing them is the owner's business.
bool CSubDocument::Write(qrv::File& file)
{
    if (!m_bOwnsBlocks)
        return false;
    // A copy saved under another name leaves the document's own mark alone.
    if (!m_bSavingAs)
        SetOwnModified(false);
    return WriteBlocks(file);
}

// Writes to an AtomicFile and replaces the target only by commit, so each earlier exit leaves the
// old file in place. m_bSavingAs tells Write to keep the modified mark and has to be reset on the
// exception path as well, or a later ordinary save would leave the mark set.
bool CSubDocument::SaveAs(const std::string& path)
{
    if (!m_bOwnsBlocks)
        return false;
    CreatePathFolders(path);
    try {
        qrv::AtomicFile out(path);
        m_bSavingAs = 1;
        const bool ok = Write(out.file());
        m_bSavingAs = 0;
        if (!ok)
            return false;  // the target keeps what it held
        out.commit();
        return true;
    } catch (const qrv::FileError&) {
        m_bSavingAs = 0;
        return false;
    }
}

// Deletes the blocks only if they are owned, then returns to an empty, owning state with a valid
// empty index. Path, title, zoom table and annotations are not touched.
void CSubDocument::Clear()
{
    if (m_bOwnsBlocks) {
        for (CDataDisk* b = m_pFirst; b;) {
            // Fetched before the delete, as the link is part of the block.
            CDataDisk* next = b->m_pNext;
            delete b;
            b = next;
        }
    }
    m_pFirst = m_pLast = nullptr;
    m_bOwnsBlocks = true;
    m_nType = 0;
    m_index.clear();
    m_indexValid = true;
}

// The base only records the type and opens the structure; name and numbers are ignored here, and
// existing blocks are not cleared.
bool CSubDocument::InitNew(int type, const std::string&, int, int, int)
{
    m_bStructureOpen = true;
    m_nType = type;
    return true;
}

// The file is opened before Clear, so a path that cannot be opened leaves the present content
// alone. Once reading has begun the old content is gone, and a refused file leaves the document
// empty.
bool CSubDocument::Open(const std::string& path, int type)
{
    qrv::File file;
    const int prompt = m_pLinkingDocument ? int(IDP_LINKED_DOCUMENT_FAILED) : int(AFX_IDP_FAILED_TO_OPEN_DOC);
    // Only regular files open: a device or a pipe would block or never end.
    if (!file.open(path, qrv::File::Read)) {
        if (m_pOwner) {
            const qrv::FileError error(file.lastError(), path, "cannot open");
            m_pOwner->ReportSaveLoadException(path, &error, false, prompt);
        }
        return false;
    }
    Clear();
    try {
        qrv::WaitCursor wait;
        if (file.length() != 0)
            Read(file, type);  // a damaged file opens as far as it reads; IsDamaged() tells
        file.close();
        // A linked document cut short is not used: what is missing of it
        // would read as defaults (zones without lengths, a layout without
        // probes) and a save of the linking document would keep the link.
        if (m_bUnsound || (m_bDamaged && m_pLinkingDocument))
            throw std::runtime_error("not a document file");
    } catch (const std::exception& e) {
        // Drops the blocks that were read before the file was refused.
        Clear();
        file.close();
        if (m_pOwner) {
            // Null for the runtime_error thrown above: the owner is then told of the failure
            // without a file error.
            const auto* fe = dynamic_cast<const qrv::FileError*>(&e);
            m_pOwner->ReportSaveLoadException(path, fe, false, prompt);
        }
        return false;
    }
    m_bStructureOpen = false;
    return true;
}

// All entries start as {0, 0}; a count of zero or less empties the table.
void CSubDocument::AllocZoomTable(int count)
{
    m_zoom.assign(count > 0 ? size_t(count) : 0, {0, 0});
}

// try_emplace keeps an existing entry, so with two blocks of the same tag and index the earlier
// one is found, just as in a walk along the chain. While the index is invalid nothing is added,
// since the rebuild takes in the whole chain.
void CSubDocument::indexBlock(CDataDisk* block)
{
    if (m_indexValid)
        m_index.try_emplace(keyOf(block->GetTag(), block->GetIndex()), block);
}

void CSubDocument::rebuildIndex() const
{
    m_index.clear();
    for (CDataDisk* b = m_pFirst; b; b = b->m_pNext)
        m_index.try_emplace(keyOf(b->GetTag(), b->GetIndex()), b);
    m_indexValid = true;
}

void CSubDocument::catchUpWithChain() const
{
    // A document attached to another's blocks shares one chain with it, and
    // either may append: take in what was appended past our last block.
    while (m_pLast && m_pLast->m_pNext) {
        m_pLast = m_pLast->m_pNext;
        if (m_indexValid)
            m_index.try_emplace(keyOf(m_pLast->GetTag(), m_pLast->GetIndex()), m_pLast);
    }
}

// Takes over the block and puts it last. Catching up comes first: if another document sharing the
// chain has appended since, linking behind the old last block would cut its blocks off.
bool CSubDocument::AppendBlock(CDataDisk* block)
{
    catchUpWithChain();
    block->m_pNext = nullptr;
    block->SetOwner(this);
    if (m_pLast)
        m_pLast->m_pNext = block;
    else
        m_pFirst = block;
    m_pLast = block;
    indexBlock(block);
    return true;
}

// An index of -1 matches any index. The lookup table serves only a search from the first block for
// a definite index; it knows nothing of positions, so a search from further on, or for any index,
// walks the chain.
CDataDisk* CSubDocument::FindBlockFrom(int tag, int index, CDataDisk* start) const
{
    const auto t = int16_t(tag), i = int16_t(index);
    if (index != -1 && start == m_pFirst) {
        catchUpWithChain();
        if (!m_indexValid)
            rebuildIndex();
        const auto it = m_index.find(keyOf(tag, index));
        return it == m_index.end() ? nullptr : it->second;
    }
    for (CDataDisk* b = start; b; b = b->m_pNext)
        if (b->GetTag() == t && (index == -1 || b->GetIndex() == i))
            return b;
    return nullptr;
}

CDataDisk* CSubDocument::FindBlock(int tag, int index) const { return FindBlockFrom(tag, index, m_pFirst); }

// Continues behind the given block, so a loop over FindBlock and FindNextBlock visits the matches
// in chain order. A null block gives null.
CDataDisk* CSubDocument::FindNextBlock(int tag, int index, CDataDisk* block) const
{
    return block ? FindBlockFrom(tag, index, block->m_pNext) : nullptr;
}

size_t CSubDocument::GetBlockCount() const
{
    size_t n = 0;
    for (CDataDisk* b = m_pFirst; b; b = b->m_pNext)
        ++n;
    return n;
}

// Removes every match, or all blocks of the tag when index is -1. Borrowed blocks are unlinked but
// not deleted.
bool CSubDocument::RemoveBlocks(int tag, int index)
{
    const auto t = int16_t(tag), i = int16_t(index);
    bool removed = false;
    CDataDisk* prev = nullptr;
    for (CDataDisk* b = m_pFirst; b;) {
        CDataDisk* next = b->m_pNext;
        if (b->GetTag() == t && (index == -1 || b->GetIndex() == i)) {
            if (prev)
                prev->m_pNext = next;
            else
                m_pFirst = next;
            // Taking out the last block moves the end back to the last one kept, or to null when
            // none is left.
            if (m_pLast == b)
                m_pLast = prev;
            if (m_bOwnsBlocks)
                delete b;
            removed = true;
        } else {
            prev = b;
        }
        b = next;
    }
    // The index is dropped as a whole and not entry by entry: a later block with the same tag and
    // index may now be the first, and only a rebuild finds it.
    if (removed)
        m_indexValid = false;
    return removed;
}

// Finds a block or appends a new one, so the result is not null. Kind and size apply only to a new
// block; an existing one keeps its own. m_bCreated describes the latest call alone and must be
// read before the next one.
CDataDisk* CSubDocument::GetBlock(int tag, int index, uint16_t kind, int32_t declaredSize)
{
    if (CDataDisk* b = FindBlock(tag, index)) {
        m_bCreated = false;
        return b;
    }
    auto* b = new CDataDisk(int16_t(tag), int16_t(index), kind, declaredSize);
    AppendBlock(b);
    m_bCreated = true;
    return b;
}

// Appends copies without looking for blocks already here, so duplicates can arise. The other
// document must not share this chain: the walk would meet its own copies and never end.
bool CSubDocument::CopyBlocks(const CSubDocument& other, int tag, int index)
{
    for (CDataDisk* b = other.FindBlock(tag, index); b; b = other.FindNextBlock(tag, index, b))
        AppendBlock(new CDataDisk(*b));
    return true;
}

// Blocks present on both sides are updated from the other document, the rest are copied over. Tags
// 24, 25 and the excluded one are skipped, so this document keeps its own.
bool CSubDocument::MergeBlocks(const CSubDocument& other, int excludedTag)
{
    for (CDataDisk* b = other.m_pFirst; b; b = b->m_pNext) {
        const int tag = b->GetTag();
        if (tag == int16_t(excludedTag) || tag == 24 || tag == 25)
            continue;
        if (CDataDisk* mine = FindBlock(tag, b->GetIndex())) {
            mine->TakeOver(*b);
            m_indexValid = false;
        } else {
            AppendBlock(new CDataDisk(*b));
        }
    }
    return true;
}

// Each tag is emptied here before it is copied, so a tag the other document lacks disappears. The
// other document must therefore be a different one. A tag of -1 marks an unused place.
bool CSubDocument::ReplaceBlocksOfTags(const CSubDocument& other, int tag1, int tag2, int tag3, int tag4, int tag5)
{
    for (int tag : {tag1, tag2, tag3, tag4, tag5}) {
        if (tag == -1)
            continue;
        RemoveBlocks(tag, -1);
        CopyBlocks(other, tag, -1);
    }
    return true;
}

// The default is stored only when the block itself is new. If the block exists but lacks element
// n, the default is not applied, and 0 is returned unless GetShort fills the value. The other
// number getters follow the same scheme.
int16_t CSubDocument::GetShortValue(int tag, int index, int n, int16_t defaultValue)
{
    CDataDisk* b = GetBlock(tag, index, CDataDisk::KindShort, 0);
    if (m_bCreated)
        b->SetShort(defaultValue, n);
    int16_t v = 0;
    b->GetShort(v, n);
    return v;
}

bool CSubDocument::SetShortValue(int tag, int index, int16_t value, int n)
{
    return GetBlock(tag, index, CDataDisk::KindShort, 0)->SetShort(value, n);
}

int32_t CSubDocument::GetLongValue(int tag, int index, int n, int32_t defaultValue)
{
    CDataDisk* b = GetBlock(tag, index, CDataDisk::KindLong, 0);
    if (m_bCreated)
        b->SetLong(defaultValue, n);
    int32_t v = 0;
    b->GetLong(v, n);
    return v;
}

bool CSubDocument::SetLongValue(int tag, int index, int32_t value, int n)
{
    return GetBlock(tag, index, CDataDisk::KindLong, 0)->SetLong(value, n);
}

// A date takes two neighbouring elements, the low half of the double at n and the high half at n +
// 1, so the next value must start at n + 2. For 1.0, whose bits are 0x3FF0000000000000, they hold
// 0 and 1072693248.
bool CSubDocument::GetDateValue(int tag, int index, double& date, int n)
{
    CDataDisk* b = GetBlock(tag, index, CDataDisk::KindLong, 0);
    int32_t lo = 0, hi = 0;
    b->GetLong(lo, n);
    b->GetLong(hi, n + 1);
    // Each half passes through uint32_t first: a negative low half would otherwise be
    // sign-extended and fill the high half with ones.
    const uint64_t bits = uint64_t(uint32_t(lo)) | (uint64_t(uint32_t(hi)) << 32);
    std::memcpy(&date, &bits, sizeof date);
    return true;
}

bool CSubDocument::SetDateValue(int tag, int index, double date, int n)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &date, sizeof bits);
    CDataDisk* b = GetBlock(tag, index, CDataDisk::KindLong, 0);
    // The high half is not written if the low one fails.
    return b->SetLong(int32_t(uint32_t(bits)), n) && b->SetLong(int32_t(uint32_t(bits >> 32)), n + 1);
}

bool CSubDocument::GetStringValue(int tag, int index, std::string& text)
{
    return GetBlock(tag, index, CDataDisk::KindString, 0)->GetString(text);
}

std::string CSubDocument::GetStringValue(int tag, int index)
{
    std::string text;
    GetStringValue(tag, index, text);
    return text;
}

bool CSubDocument::SetStringValue(int tag, int index, const std::string& text)
{
    return GetBlock(tag, index, CDataDisk::KindString, 0)->SetString(text);
}

bool CSubDocument::GetStructValue(int tag, int index, void* destination, int size)
{
    return GetBlock(tag, index, CDataDisk::KindStruct, size)->GetStruct(destination, size, tag == 18);
}

bool CSubDocument::SetStructValue(int tag, int index, const void* source, int size)
{
    return GetBlock(tag, index, CDataDisk::KindStruct, size)->SetStruct(source, size);
}

bool CSubDocument::AdoptStructValue(int tag, int index, std::shared_ptr<const uint8_t> bytes, int size)
{
    return GetBlock(tag, index, CDataDisk::KindStruct, size)->AdoptStruct(std::move(bytes), size);
}

// Asking is not free of effects: a missing block is created with the default as its declared size.
int32_t CSubDocument::GetStructSize(int tag, int index, int32_t defaultSize)
{
    return GetBlock(tag, index, CDataDisk::KindStruct, defaultSize)->GetDeclaredSize();
}

// The title is the file name without its last extension: "Run.zoom1.qrv" becomes "Run.zoom1".
void CSubDocument::SetPath(const std::string& fullPath)
{
    m_strPath = fullPath;
    const std::filesystem::path p(fullPath);
    m_strTitle = p.stem().string();
}

bool CSubDocument::ParseLibraryPath(const std::string& path, std::string& folder, std::string& name)
{
    folder.clear();
    name.clear();
    if (path.empty())
        return true;
    if (path[0] != '$')
        return false;
    const size_t second = path.find('$', 1);
    if (second == std::string::npos)
        return false;
    const size_t slash = path.find('\\', second + 1);
    if (slash == std::string::npos)
        return false;
    folder = path.substr(second + 1, slash - second - 1);
    const size_t dot = path.find('.', slash + 1);
    name = path.substr(slash + 1, dot == std::string::npos ? std::string::npos : dot - slash - 1);
    // Both parts are cut to 99 bytes without a sign to the caller.
    if (folder.size() > 99)
        folder.resize(99);
    if (name.size() > 99)
        name.resize(99);
    return true;
}

bool CSubDocument::GetZoomRange(int n, int32_t& start, int32_t& end) const
{
    start = end = 0;
    // Ranges start at -3, which is entry 0. A number below that wraps to a huge unsigned value, so
    // the single comparison catches both ends; an unknown range reads as 0, 0.
    const unsigned entry = unsigned(n + 3);
    if (entry < m_zoom.size()) {
        start = m_zoom[entry].first;
        end = m_zoom[entry].second;
    }
    return true;
}

// The first call on an empty table fixes its size at n + 4 entries, and it does not grow here
// afterwards. After a first call with -1 there are three, and a call with 0 is refused.
bool CSubDocument::SetZoomRange(int n, int32_t start, int32_t end)
{
    if (m_zoom.empty() && n + 4 > 0)
        AllocZoomTable(n + 4);
    const unsigned entry = unsigned(n + 3);
    if (entry >= m_zoom.size())
        return false;
    m_zoom[entry] = {start, end};
    return true;
}

#ifndef QRV_READER_BUILD
// Hashes each block's header and stamp, not its payload, which keeps the cost independent of block
// size. This relies on a block getting a new stamp whenever its content changes; the annotations
// are covered the same way by one stamp and their number.
void CSubDocument::AddStateTo(qrv::ContentHash& hash) const
{
    hash.AddNumber(uint64_t(uint32_t(m_nType)));
    for (const CDataDisk* block = m_pFirst; block; block = block->m_pNext) {
        uint8_t header[CDataDisk::kHeaderSize];
        block->HeaderImage(header);
        hash.Add(header, sizeof header);
        hash.AddNumber(block->Stamp());
    }
    hash.AddNumber(m_zoom.size());
    if (!m_zoom.empty())
        hash.Add(m_zoom.data(), m_zoom.size() * sizeof m_zoom[0]);
    hash.AddNumber(m_annotationStamp);
    hash.AddNumber(m_annotations.size());
}
#endif

// Adds without looking at the key; among equal keys FindAnnotation returns the first. The new
// stamp makes the change visible to AddStateTo.
bool CSubDocument::AddAnnotation(const CGraphAnnotation& annotation)
{
    m_annotationStamp = CDataDisk::NewStamp();
    m_annotations.push_back(annotation);
    return true;
}

int CSubDocument::FindAnnotation(int key) const
{
    for (size_t i = 0; i < m_annotations.size(); ++i)
        if (m_annotations[i].m_Key == key)
            return int(i);
    return -1;
}

// Replaces the annotation with the same key or appends a new one. The result is 0 after a
// replacement and the new position after an append, so 0 can also mean the first entry of an empty
// list.
int CSubDocument::SetAnnotation(const CGraphAnnotation& annotation)
{
    m_annotationStamp = CDataDisk::NewStamp();
    const int at = FindAnnotation(annotation.m_Key);
    if (at >= 0) {
        m_annotations[size_t(at)] = annotation;
        return 0;
    }
    m_annotations.push_back(annotation);
    return int(m_annotations.size()) - 1;
}

// Selects by kind, not by key, and returns how many annotations remain, not how many were removed.
int CSubDocument::RemoveAnnotation(int kind)
{
    m_annotationStamp = CDataDisk::NewStamp();
    std::erase_if(m_annotations, [kind](const CGraphAnnotation& a) { return a.m_Kind == kind; });
    return int(m_annotations.size());
}

// Each column has ten elements to itself, the width at c * 10 and the order at c * 10 + 1, so
// column 2 uses 20 and 21. A width of 0 means nothing was stored and leaves that column alone.
bool CSubDocument::RestoreHeaderLayout(IHeaderLayout& header, int tag, int index)
{
    const int columns = header.GetColumnCount();
    if (columns <= 0)
        return true;
    bool ok = true;
    bool collecting = true;
    std::vector<int> order;
    for (int c = 0; c < columns; ++c) {
        const int32_t width = GetLongValue(tag, index, c * 10, 0);
        if (width != 0) {
            if (!header.SetColumnWidth(c, width))
                ok = false;
            if (collecting)
                order.push_back(GetLongValue(tag, index, c * 10 + 1, 0));
        } else {
            // One column without a stored width ends the collecting, so the order is set only when
            // it is complete; the widths are still applied.
            collecting = false;
        }
    }
    if (collecting && int(order.size()) == columns)
        header.SetOrder(order);
    return ok;
}

bool CSubDocument::SaveHeaderLayout(IHeaderLayout& header, int tag, int index)
{
    const int columns = header.GetColumnCount();
    if (columns <= 0)
        return true;
    const std::vector<int> order = header.GetOrder();
    for (int p = 0; p < columns; ++p) {
        int width = 0;
        if (header.GetItemWidth(p, width)) {
            // SetLongValue takes the value before the element number, the reverse of
            // GetLongValue's element and default.
            SetLongValue(tag, index, width, p * 10);
            SetLongValue(tag, index, p < int(order.size()) ? order[size_t(p)] : p, p * 10 + 1);
        }
    }
    return true;
}

int32_t CSubDocument::GetHeaderLayoutValue(int tag, int index, int field, int column)
{
    return GetLongValue(tag, index, field + column * 10, 0);
}

// Puts the flag in the top byte above a 24-bit colour: colour 0x0000FF with flag 1 gives
// 0x010000FF. The colour is not masked, so its own top byte must be zero.
int32_t CSubDocument::MakeColourWord(qrv::Colour colour, int flag)
{
    return int32_t(colour | (uint32_t(flag) << 24));
}

// A flag of 0 means no colour was chosen and the setting decides; black stored with flag 1 stays
// black. The shift is unsigned so that flags from 128 up do not turn negative.
qrv::Colour CSubDocument::SplitColourWord(int32_t word, int& flag, int setting)
{
    flag = int(uint32_t(word) >> 24);
    if (flag != 0)
        return uint32_t(word) & 0xFFFFFF;
#ifdef QRV_READER_BUILD
    // No colour settings in the reader: an unset colour is black.
    return 0;
#else
    return qrv::GetColourSetting(setting) & 0xFFFFFF;
#endif
}

void CreatePathFolders(const std::string& filePath)
{
    const std::filesystem::path p(filePath);
    if (!p.has_parent_path())
        return;
    // Failure is not reported here; it shows when the file itself is opened for writing.
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
}
