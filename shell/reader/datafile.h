// The profile reader object: one profile document of the reader build, read
// from one file and asked through IZLM_DataFile. Nothing is ever written;
// the puts change the document in memory only.
#pragma once

#include "data/profiledocument.h"
#include "platform/file/file.h"
#include "shell/reader/zlm_datafile.h"

#include <mutex>

namespace qrv::shell {

class CZLM_DataFile : public com::ComObject<IZLM_DataFile> {
public:
    CZLM_DataFile() = default;

    HRESULT intFileRead(const com::BStr* strPath, int32_t* lError) override;
    HRESULT get_varProfileAttribute(ZLM_ProfileAttributeType udType, com::Variant* var) override;
    HRESULT put_varProfileAttribute(ZLM_ProfileAttributeType udType, const com::Variant& var) override;
    HRESULT intMajorVersionNumber(int32_t* lMajorVersionId) override;
    HRESULT intMinorVersionId(int32_t* lMinorVersionId) override;
    HRESULT get_bIsAirProbe(int32_t lProbeId, com::VARIANT_BOOL* pVal) override;
    HRESULT put_bIsAirProbe(int32_t lProbeId, com::VARIANT_BOOL value) override;
    HRESULT get_bProbeEnabled(int32_t lProbeId, com::VARIANT_BOOL* pVal) override;
    HRESULT strGetLinkedFileName(ZLM_FileLinks fileLine, ZLM_FormatType formatType, com::BStr* strName) override;
    HRESULT put_bProbeEnabled(int32_t lProbeId, com::VARIANT_BOOL value) override;
    HRESULT get_strProbeName(int32_t lProbeId, com::BStr* pVal) override;
    HRESULT put_strProbeName(int32_t lProbeId, const com::BStr& value) override;
    HRESULT get_lProbeColor(int32_t lProbeId, int32_t* pVal) override;
    HRESULT put_lProbeColor(int32_t lProbeId, int32_t value) override;
    HRESULT ProbeData(int32_t lProbeId, com::Variant* pItemsArray) override;
    HRESULT AllProbeData(com::Variant* pItemsArray) override;

private:
    // The probe layout the profile carries, when a file was read, it has one
    // and the probe number lies within the profile's probes.
    CProbeDocument* layoutFor(int32_t probe);
    // Whether the readings can be read: the file they are mapped from is
    // still as long as when it was read.
    bool readingsReadable() const;

    std::recursive_mutex m_Lock;
    CProfileDocument m_Profile;
    bool m_bLoaded = false;
    // The file read, kept open while its long payloads (the readings) stay
    // mapped: most questions (a thumbnail, the columns) need none of them.
    qrv::File m_File;
    uint64_t m_nMappedLength = 0;
};

}  // namespace qrv::shell
