/*
 * Reads a profile file into a document and answers questions about it through methods that return
 * HRESULTs. intFileRead comes first: it replaces the document, and the others take their values
 * from it under the same lock. Long payloads are not copied but stay in the file, so the open file
 * and its mapped length are kept beside the document and checked before readings are decoded.
 * Setters change the document in memory; nothing here writes the file. Bad probe numbers are
 * mostly passed over with S_OK, not reported.
 */
#include "shell/reader/datafile.h"

#include "data/mappedblocks.h"
#include "data/previewbitmap.h"
#include "data/readingword.h"
#include "data/samplereader.h"
#include "platform/file/file.h"

#include <cstdio>
#include <exception>
#include <new>

namespace qrv::shell {

namespace {

// Travels inside the variant when a picture cannot be had; the call itself still returns S_OK.
constexpr HRESULT kNoPreview = E_FAIL;
// Payloads from this size on are left in the mapped file: the readings of
// all but the shortest profiles; a preview picture is always read.
constexpr size_t kMappedPayloadBytes = size_t(64) << 10;

}  // namespace


// The outcome is in lError, not in the return value: it starts at -1 and becomes 0 only after a
// complete read, while S_OK comes back for a missing, unreadable or malformed file as well.
HRESULT CZLM_DataFile::intFileRead(const com::BStr* strPath, int32_t* lError)
{
    if (!lError)
        return E_POINTER;
    *lError = -1;
    if (!strPath)
        return S_OK;
    const std::string path(com::bstrText(*strPath));
    // Only regular files: a device, a pipe or a folder is never read.
    if (path.empty() || !qrv::isRegularFile(path))
        return S_OK;
    qrv::File file;
    if (!file.open(path, qrv::File::Read))
        return S_OK;  // the document read before stays
    // Taken only once the new file is open, so the failures above leave the loaded document alone.
    // From here on the old one is given up, even if the read fails.
    std::lock_guard lock(m_Lock);
    bool ok = false;
    uint64_t mapped = 0;
    try {
        // Long payloads stay in the file until they are read.
        const qrv::MappedBlockReads reads(file, kMappedPayloadBytes);
        // The length must be fetched while reads exists, which is only inside this block; it is
        // kept for the later check that the file is still whole.
        mapped = reads.Length();
        ok = m_Profile.Read(file, kDocProfile);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok)
        m_Profile.Clear();  // a file that is no block file leaves nothing behind
    m_bLoaded = ok;
    // The file stays open for as long as the document may refer to payloads in it. After a failed
    // read an empty one takes its place and the length goes to 0.
    m_File = ok ? std::move(file) : qrv::File();
    m_nMappedLength = ok ? mapped : 0;
    if (ok)
        *lError = 0;
    return S_OK;
}

bool CZLM_DataFile::readingsReadable() const
{
    // Call it with m_Lock held, before touching readings: reading mapped pages beyond the end of a
    // shortened file can stop the process. A length of 0 needs no check.
    return m_nMappedLength == 0 || qrv::MappedBlockReads::StillWhole(m_File, m_nMappedLength);
}

HRESULT CZLM_DataFile::get_varProfileAttribute(ZLM_ProfileAttributeType udType, com::Variant* var)
{
    if (!var)
        return E_POINTER;
    // Cleared before anything can go wrong, so a caller gets an empty variant, with S_OK, when no
    // file is loaded or the type is unknown.
    var->clear();
    std::lock_guard lock(m_Lock);
    if (!m_bLoaded)
        return S_OK;
    try {
        switch (udType) {
        case ZLM_USER_NOTES:
        case ZLM_OPERATOR_NAME:
        case ZLM_LOGGER_SERIAL_ID:
        case ZLM_LOGGER_TYPE:
        case ZLM_LOGGER_FIRMWARE_VERSION:
        case ZLM_LOGGER_BATCH_ID: {
            std::string text;
            m_Profile.GetInfoText(int(udType), text, false);
            *var = com::Variant::bstr(std::move(text));
            break;
        }
        case ZLM_DOWNLOAD_DATE_TIME:
        case ZLM_START_RUN_DATE_TIME: {
            double date = 0;
            m_Profile.GetDateTime(int(udType), date);
            *var = com::Variant::r8(date);
            break;
        }
        // The document numbers these values differently: the attribute type less 8 is its index.
        // The enumerators must keep their values for this to hold, as with the 14 taken off for
        // the pictures.
        case ZLM_NUMBER_OF_PROBES:
        case ZLM_NUMBER_OF_READINGS:
        case ZLM_METHOD_OF_FILE_CREATION:
        case ZLM_OVEN_START_OFFSET:
        case ZLM_AUTOGENERATE_RESULTS_FROM_PAINT_TYPE:
            *var = com::Variant::i4(m_Profile.GetInfo(int(udType) - 8));
            break;
        // The stored number is scaled by a thousandth, so 1500 is returned as 1.5.
        case ZLM_SAMPLE_RATE:
            *var = com::Variant::r4(float(double(m_Profile.GetInfo(2)) * 0.001));
            break;
        // There are three answers: an error variant when the picture cannot be fetched, 0 when it
        // is empty, and otherwise a handle that has taken over the bitmap.
        case ZLM_2D_GRAPH_IMAGE:
        case ZLM_TIME_ABOVE_GRAPH_IMAGE:
        case ZLM_GRAPH_CURE_GRAPH_IMAGE:
        case ZLM_3D_GRAPH_IMAGE: {
            com::Bitmap bitmap;
            if (!GetPreviewImage(m_Profile, int(udType) - 14, bitmap))
                *var = com::Variant::error(kNoPreview);
            else if (bitmap.empty())
                *var = com::Variant::i4(0);  // a block that holds no bitmap file image
            else
                *var = com::Variant::i4(com::CreateBitmapHandle(std::move(bitmap)));
            break;
        }
        default: break;
        }
    } catch (const std::bad_alloc&) {
        *var = com::Variant::error(E_OUTOFMEMORY);
    }
    return S_OK;
}

HRESULT CZLM_DataFile::put_varProfileAttribute(ZLM_ProfileAttributeType, const com::Variant&) { return S_OK; }

HRESULT CZLM_DataFile::intMajorVersionNumber(int32_t* lMajorVersionId)
{
    if (!lMajorVersionId)
        return E_POINTER;
    *lMajorVersionId = 1;
    return S_OK;
}

HRESULT CZLM_DataFile::intMinorVersionId(int32_t* lMinorVersionId)
{
    if (!lMinorVersionId)
        return E_POINTER;
    *lMinorVersionId = 0;
    return S_OK;
}

CProbeDocument* CZLM_DataFile::layoutFor(int32_t probe)
{
    // Call it with m_Lock held and use the pointer only under that lock, as the next file read
    // changes the document. Callers treat null as nothing to do.
    if (!m_bLoaded || probe < 0 || probe >= m_Profile.GetProbeCount())
        return nullptr;
    return m_Profile.GetProbeDocument();
}

HRESULT CZLM_DataFile::get_bIsAirProbe(int32_t lProbeId, com::VARIANT_BOOL* pVal)
{
    if (!pVal)
        return E_POINTER;
    std::lock_guard lock(m_Lock);
    // For an unknown probe *pVal keeps what the caller had in it and the result is still S_OK, so
    // callers should set it beforehand. The getters for enabled, name and colour do the same.
    if (m_bLoaded && lProbeId >= 0 && lProbeId < m_Profile.GetProbeCount())
        *pVal = m_Profile.IsAirProbe(lProbeId) ? com::VARIANT_TRUE : com::VARIANT_FALSE;
    return S_OK;
}

HRESULT CZLM_DataFile::put_bIsAirProbe(int32_t lProbeId, com::VARIANT_BOOL value)
{
    std::lock_guard lock(m_Lock);
    if (CProbeDocument* layout = layoutFor(lProbeId))
        layout->SetAirProbe(lProbeId, value == com::VARIANT_TRUE);
    return S_OK;
}

HRESULT CZLM_DataFile::get_bProbeEnabled(int32_t lProbeId, com::VARIANT_BOOL* pVal)
{
    if (!pVal)
        return E_POINTER;
    std::lock_guard lock(m_Lock);
    if (CProbeDocument* layout = layoutFor(lProbeId))
        *pVal = layout->IsProbeEnabled(lProbeId) ? com::VARIANT_TRUE : com::VARIANT_FALSE;
    return S_OK;
}

HRESULT CZLM_DataFile::strGetLinkedFileName(ZLM_FileLinks fileLine, ZLM_FormatType formatType, com::BStr* strName)
{
    if (!strName)
        return E_POINTER;
    std::lock_guard lock(m_Lock);
    std::string stored;
    // A link outside this range is not refused: the stored path stays empty and is treated like
    // one the profile does not have.
    if (fileLine >= ZLM_LINK_OVEN_SETUP && fileLine <= ZLM_LINK_PROBE) {
        CSubDocument::PreserveModified keep(m_Profile);
        m_Profile.GetLinkPath(int(fileLine), stored);
    }
    *strName = formatType == ZLM_FORMAT_LOGICAL ? LogicalLinkName(stored) : stored;
    return S_OK;
}

HRESULT CZLM_DataFile::put_bProbeEnabled(int32_t lProbeId, com::VARIANT_BOOL value)
{
    std::lock_guard lock(m_Lock);
    if (CProbeDocument* layout = layoutFor(lProbeId))
        layout->SetProbeEnabled(lProbeId, value == com::VARIANT_TRUE);
    return S_OK;
}

HRESULT CZLM_DataFile::get_strProbeName(int32_t lProbeId, com::BStr* pVal)
{
    if (!pVal)
        return E_POINTER;
    std::lock_guard lock(m_Lock);
    if (CProbeDocument* layout = layoutFor(lProbeId)) {
        std::string name;
        layout->GetProbeName(lProbeId, name);
        *pVal = std::move(name);
    }
    return S_OK;
}

HRESULT CZLM_DataFile::put_strProbeName(int32_t lProbeId, const com::BStr& value)
{
    std::lock_guard lock(m_Lock);
    if (CProbeDocument* layout = layoutFor(lProbeId))
        layout->SetProbeName(lProbeId, std::string(com::bstrText(value)));
    return S_OK;
}

HRESULT CZLM_DataFile::get_lProbeColor(int32_t lProbeId, int32_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    std::lock_guard lock(m_Lock);
    if (CProbeDocument* layout = layoutFor(lProbeId)) {
        // The call needs somewhere to put its flag, which is not passed on. The mask keeps the low
        // 24 bits, so 0x01FF8040 comes back as 0xFF8040 and the result is never negative.
        int flag = 0;
        *pVal = int32_t(layout->GetProbeColour(lProbeId, flag) & 0xFFFFFF);
    }
    return S_OK;
}

HRESULT CZLM_DataFile::put_lProbeColor(int32_t lProbeId, int32_t value)
{
    std::lock_guard lock(m_Lock);
    if (CProbeDocument* layout = layoutFor(lProbeId))
        layout->SetProbeColour(lProbeId, 1, qrv::Colour(uint32_t(value)));
    return S_OK;
}

HRESULT CZLM_DataFile::ProbeData(int32_t lProbeId, com::Variant* pItemsArray)
{
    if (!pItemsArray)
        return E_POINTER;
    std::lock_guard lock(m_Lock);
    pItemsArray->clear();
    if (!readingsReadable())
        return E_FAIL;  // the file was cut short since it was read
    try {
        // A negative count becomes 0 and gives an empty array. The array starts at index 0, unlike
        // the table of AllProbeData, which starts at 1.
        const int32_t n = std::max<int32_t>(0, m_Profile.GetSampleCount());
        com::DoubleArray values({uint32_t(n), 0});
        CSampleReader reader(m_Profile);
        // A probe the profile does not have reads as no value: all 0.0.
        if (lProbeId >= 0 && lProbeId < m_Profile.GetProbeCount())
            reader.SelectProbe(lProbeId);
        double* out = values.elements().data();
        for (int32_t i = 0; i < n; ++i)
            out[i] = DecodeTemperature(reader.GetRawReading(i));
        *pItemsArray = com::Variant::arrayR8(std::move(values));
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CZLM_DataFile::AllProbeData(com::Variant* pItemsArray)
{
    if (!pItemsArray)
        return E_POINTER;
    std::lock_guard lock(m_Lock);
    pItemsArray->clear();
    if (!readingsReadable())
        return E_FAIL;  // the file was cut short since it was read
    try {
        const int p = std::max(0, m_Profile.GetProbeCount());
        const int32_t n = std::max<int32_t>(0, m_Profile.GetSampleCount());
        const int64_t interval = m_Profile.GetSampleInterval();
        double start = 0;
        {
            CSubDocument::PreserveModified keep(m_Profile);
            m_Profile.GetDateTime(6, start);
        }
        // Two probes with three samples give 5 by 3 elements. Indices 1 to 4 of the first
        // dimension take the heading and the samples; the fifth stays empty, as does the corner at
        // 1, 1.
        com::VariantArray array({uint32_t(n) + 2, 1}, {uint32_t(p) + 1, 1});
        CSampleReader reader(m_Profile);
        for (int r = 0; r <= p; ++r) {
            // The reader stays on one probe until the next selection, so it is set once per row,
            // before the samples. Row 0 holds the times and needs none.
            if (r >= 1)
                reader.SelectProbe(r - 1);
            for (int32_t c = 0; c <= n; ++c) {
                com::Variant v;
                if (r == 0 && c >= 1) {
                    // Column c carries sample c - 1 but is headed by c intervals.
                    const int64_t s = int64_t(c) * interval / 1000;
                    char text[64];
                    // Dates count in days, hence the division by 86400. The seconds are whole: at
                    // an interval of 500, column 3 gives 1500 / 1000 = 1. An interval of 30000
                    // puts column 2 at 60 seconds, about 0.000694 of a day after the start.
                    std::snprintf(text, sizeof text, "%.15g", start + double(s) / 86400.0);
                    v = com::Variant::bstr(text);
                } else if (r >= 1 && c == 0) {
                    com::BStr name;
                    // This locks m_Lock again on the same thread, so it has to be a mutex that
                    // allows that.
                    get_strProbeName(r - 1, &name);
                    v = com::Variant::bstr(std::move(name));
                } else if (r >= 1) {
                    v = com::Variant::r8(DecodeTemperature(reader.GetRawReading(c - 1)));
                }
                if (com::Variant* slot = array.at(c + 1, r + 1))
                    *slot = std::move(v);
            }
        }
        *pItemsArray = com::Variant::array(std::move(array));
    } catch (const std::exception&) {
        // The table is handed over only when complete, so after a failure the caller holds an
        // empty variant and never a partly filled one.
        pItemsArray->clear();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

}  // namespace qrv::shell
