// The profile reader's interface: one object reads one profile file and
// answers questions about it. Clients create it through the component
// layer by its ProgID "ZLM.ZLM_DataFile" or its class id, call intFileRead
// once and then the getters, and release it.
#pragma once

#include "platform/com/com.h"

#include <cstdint>
#include <string>

namespace qrv::shell {

inline constexpr com::CLSID CLSID_ZLM_DataFile = com::Guid::parse("{32CE1F44-4023-450B-8DBC-C5AF833F58FC}");
inline constexpr const char* kDataFileProgId = "ZLM.ZLM_DataFile";

enum ZLM_ProfileAttributeType : int32_t {
    ZLM_USER_NOTES = 0,
    ZLM_OPERATOR_NAME = 1,
    ZLM_LOGGER_SERIAL_ID = 2,
    ZLM_LOGGER_TYPE = 3,
    ZLM_LOGGER_FIRMWARE_VERSION = 4,
    ZLM_DOWNLOAD_DATE_TIME = 5,
    ZLM_START_RUN_DATE_TIME = 6,
    ZLM_LOGGER_BATCH_ID = 7,
    ZLM_NUMBER_OF_PROBES = 8,
    ZLM_NUMBER_OF_READINGS = 9,
    ZLM_SAMPLE_RATE = 10,
    ZLM_METHOD_OF_FILE_CREATION = 11,
    ZLM_OVEN_START_OFFSET = 12,
    ZLM_AUTOGENERATE_RESULTS_FROM_PAINT_TYPE = 13,
    ZLM_2D_GRAPH_IMAGE = 14,
    ZLM_TIME_ABOVE_GRAPH_IMAGE = 15,
    ZLM_GRAPH_CURE_GRAPH_IMAGE = 16,
    ZLM_3D_GRAPH_IMAGE = 17,
};

enum ZLM_FileLinks : int32_t { ZLM_LINK_OVEN_SETUP = 0, ZLM_LINK_PAINT_TYPE = 1, ZLM_LINK_PROBE = 2 };

enum ZLM_FormatType : int32_t { ZLM_FORMAT_NAITIVE = 0, ZLM_FORMAT_LOGICAL = 1 };

// Methods in the order of the interface's table (strGetLinkedFileName stands
// between the get and the put of bProbeEnabled). Images (14-17) come as
// VT_I4 bitmap handles of platform/com/bitmap.h that the caller deletes.
class IZLM_DataFile : public com::IUnknown {
public:
    static constexpr com::IID iid = com::Guid::parse("{E43BC622-EC10-4B49-BDC3-A5166D85808A}");
    using Base = com::IUnknown;

    // lError: 0 read, -1 not read.
    virtual HRESULT intFileRead(const com::BStr* strPath, int32_t* lError) = 0;
    virtual HRESULT get_varProfileAttribute(ZLM_ProfileAttributeType udType, com::Variant* var) = 0;
    virtual HRESULT put_varProfileAttribute(ZLM_ProfileAttributeType udType, const com::Variant& var) = 0;
    virtual HRESULT intMajorVersionNumber(int32_t* lMajorVersionId) = 0;
    virtual HRESULT intMinorVersionId(int32_t* lMinorVersionId) = 0;
    virtual HRESULT get_bIsAirProbe(int32_t lProbeId, com::VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_bIsAirProbe(int32_t lProbeId, com::VARIANT_BOOL value) = 0;
    virtual HRESULT get_bProbeEnabled(int32_t lProbeId, com::VARIANT_BOOL* pVal) = 0;
    virtual HRESULT strGetLinkedFileName(ZLM_FileLinks fileLine, ZLM_FormatType formatType, com::BStr* strName) = 0;
    virtual HRESULT put_bProbeEnabled(int32_t lProbeId, com::VARIANT_BOOL value) = 0;
    virtual HRESULT get_strProbeName(int32_t lProbeId, com::BStr* pVal) = 0;
    virtual HRESULT put_strProbeName(int32_t lProbeId, const com::BStr& value) = 0;
    virtual HRESULT get_lProbeColor(int32_t lProbeId, int32_t* pVal) = 0;
    virtual HRESULT put_lProbeColor(int32_t lProbeId, int32_t value) = 0;
    virtual HRESULT ProbeData(int32_t lProbeId, com::Variant* pItemsArray) = 0;
    virtual HRESULT AllProbeData(com::Variant* pItemsArray) = 0;
};

// The logical name of a stored link path: a library path ("$n$rest") loses
// its token and the extension of its rest; any other path stays as it is.
std::string LogicalLinkName(const std::string& stored);

}  // namespace qrv::shell
