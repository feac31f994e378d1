#include "data/profilerecords.h"

#include <cstring>
#include <new>

namespace qrv {

namespace {

void storeBool(CArchive& ar, bool v) { ar.WriteInt32(v ? 1u : 0u); }
bool loadBool(CArchive& ar) { return ar.ReadUInt32() != 0; }

// Reads the version; false (record left at its defaults) for any other than 1.
bool loadVersion(CArchive& ar) { return ar.ReadInt32() == kRecordVersion; }

template <typename Record>
bool isTransient(const Record& r)
{
    if constexpr (requires { r.m_Transient; })
        return r.m_Transient != 0;
    else
        return false;
}

template <typename List>
std::vector<uint8_t> listToImage(const List& list)
{
    try {
        size_t stored = 0;
        for (const auto& r : list)
            if (!isTransient(r))
                ++stored;
        CArchive ar;
        ar.WriteCount(stored);
        for (const auto& r : list)
            const_cast<typename List::value_type&>(r).Serialize(ar);
        return ar.TakeImage();
    } catch (...) {
        return {};
    }
}

template <typename List>
bool imageToList(const uint8_t* bytes, size_t length, List& list, std::string* error,
                 std::shared_ptr<const void> keep = {})
{
    CArchive ar(bytes, length, std::move(keep));
    try {
        const size_t count = ar.ReadCount();
        size_t read = 0;
        for (; read < count && !ar.AtEnd(); ++read) {
            typename List::value_type record;
            record.Serialize(ar);
            list.push_back(std::move(record));
        }
        if (read == count && !ar.AtEnd()) {
            if (error)
                *error = "bytes left over after the records of the archive image";
            return false;
        }
        return true;
    } catch (const CArchiveException& e) {
        if (error)
            *error = e.what();
        return false;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = "out of memory while reading an archive image";
        return false;
    }
}

}  // namespace

// --- CGraphMarker ----------------------------------------------------------

CGraphMarker::CGraphMarker(int32_t transient, int32_t axis, double x, double y)
    : m_X(x), m_Y(y), m_Axis(axis), m_FillColour(0xFF), m_LabelTextColour(0), m_Size(3), m_Label("$x\n$y"),
      m_Transient(transient)
{
}

void CGraphMarker::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (m_Transient)
            return;
        ar.WriteInt32(kRecordVersion);
        ar.WriteDouble(m_X);
        ar.WriteDouble(m_Y);
        for (int32_t v : {m_Axis, m_Reserved, m_FillColour, m_LineColour, m_Style3, m_LabelBackColour,
                 m_LabelFrameColour, m_LabelTextColour, m_Style[0], m_Style[1], m_Style[2], m_Style[3],
                 m_LabelMoved, m_Size, m_LineWidth, m_LabelOffsetX, m_LabelOffsetY, m_Reserved2})
            ar.WriteInt32(uint32_t(v));
        ar.WriteString(m_Label);
        return;
    }
    m_Transient = 0;
    if (!loadVersion(ar))
        return;
    m_X = ar.ReadDouble();
    m_Y = ar.ReadDouble();
    for (int32_t* v : {&m_Axis, &m_Reserved, &m_FillColour, &m_LineColour, &m_Style3, &m_LabelBackColour,
             &m_LabelFrameColour, &m_LabelTextColour, &m_Style[0], &m_Style[1], &m_Style[2], &m_Style[3],
             &m_LabelMoved, &m_Size, &m_LineWidth, &m_LabelOffsetX, &m_LabelOffsetY, &m_Reserved2})
        *v = ar.ReadInt32();
    m_Label = ar.ReadString();
}

// --- CGraphEvents ----------------------------------------------------------

void CGraphEvents::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (m_Transient)
            return;
        ar.WriteInt32(kRecordVersion);
        ar.WriteDouble(m_Start);
        ar.WriteDouble(m_End);
        ar.WriteInt32(uint32_t(m_Code));
        ar.WriteInt32(uint32_t(m_ColourClass));
        ar.WriteString(m_Text);
        storeBool(ar, m_ShowLabel);
        ar.WriteInt32(uint32_t(m_PenStyle));
        ar.WriteInt32(uint32_t(m_PenWidth));
        ar.WriteInt32(uint32_t(m_ShowMark));
        return;
    }
    m_Transient = 0;
    m_Probe = 0;
    if (!loadVersion(ar))
        return;
    m_Start = ar.ReadDouble();
    m_End = ar.ReadDouble();
    m_Code = ar.ReadInt32();
    m_ColourClass = ar.ReadInt32();
    m_Text = ar.ReadString();
    m_ShowLabel = loadBool(ar);
    m_PenStyle = ar.ReadInt32();
    m_PenWidth = ar.ReadInt32();
    m_ShowMark = ar.ReadInt32();
}

bool CGraphEvents::ApplyStyleCode(int code)
{
    static const int32_t kStyles[10][3] = {
        {-1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1},
        {1, 1, 1}, {0, 1, 1}, {0, 0, 2}, {2, 1, 2}, {0, 1, 2},
    };
    if (code < 0 || code > 9)
        return false;
    m_Code = code + 1000;
    m_PenStyle = kStyles[code][0];
    m_PenWidth = kStyles[code][1];
    m_ColourClass = kStyles[code][2];
    m_ShowLabel = false;
    m_ShowMark = 1;
    return true;
}

uint32_t CGraphEvents::PenColour() const
{
    switch (m_ColourClass) {
    case 0: return 0x7F7FC0;
    case 1: return 0x0000FF;
    default: return 0x7FC07F;
    }
}

// --- CLoggerTriggers -------------------------------------------------------

void CLoggerTriggers::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (m_Transient)
            return;
        ar.WriteInt32(kRecordVersion);
        ar.WriteInt32(m_Level);
        ar.WriteString(m_Text);
        storeBool(ar, m_ShowText);
        ar.WriteInt32(uint32_t(m_PenStyle));
        ar.WriteInt32(uint32_t(m_PenWidth));
        ar.WriteInt32(m_Colour);
        return;
    }
    m_Transient = 0;
    if (!loadVersion(ar))
        return;
    m_Level = ar.ReadUInt32();
    m_Text = ar.ReadString();
    m_ShowText = loadBool(ar);
    m_PenStyle = ar.ReadInt32();
    m_PenWidth = ar.ReadInt32();
    m_Colour = ar.ReadUInt32();
}

// --- CLoggerLimit ----------------------------------------------------------

void CLoggerLimit::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(kRecordVersion);
        ar.WriteInt32(m_Low);
        ar.WriteInt32(m_High);
        ar.WriteInt32(uint32_t(m_Probe));
        storeBool(ar, m_Enabled);
        storeBool(ar, m_ShowOnGraph);
        ar.WriteInt32(uint32_t(m_PenStyle));
        ar.WriteInt32(uint32_t(m_PenWidth));
        return;
    }
    if (!loadVersion(ar))
        return;
    m_Low = ar.ReadUInt32();
    m_High = ar.ReadUInt32();
    m_Probe = ar.ReadInt32();
    m_Enabled = loadBool(ar);
    m_ShowOnGraph = loadBool(ar);
    m_PenStyle = ar.ReadInt32();
    m_PenWidth = ar.ReadInt32();
}

// --- CSampleBuffer and CAsynchBlockOfData ----------------------------------

std::shared_ptr<CSampleBuffer> CSampleBuffer::FromSamples(const AsynchSample* samples, size_t count)
{
    std::vector<uint8_t> bytes(count * kAsynchSampleSize);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = bytes.data() + i * kAsynchSampleSize;
        const uint64_t t = uint64_t(samples[i].time);
        for (int b = 0; b < 8; ++b)
            p[b] = uint8_t(t >> (8 * b));
        for (int b = 0; b < 4; ++b)
            p[8 + b] = uint8_t(samples[i].reading >> (8 * b));
    }
    return std::make_shared<CSampleBuffer>(std::move(bytes));
}

AsynchSample CSampleBuffer::Sample(size_t i) const
{
    AsynchSample s;
    if (i >= SampleCount())
        return s;
    const uint8_t* p = Bytes().data() + i * kAsynchSampleSize;
    uint64_t t = 0;
    for (int b = 7; b >= 0; --b)
        t = (t << 8) | p[b];
    uint32_t w = 0;
    for (int b = 3; b >= 0; --b)
        w = (w << 8) | p[8 + b];
    s.time = int64_t(t);
    s.reading = w;
    return s;
}

void CAsynchBlockOfData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(kRecordVersion);
        ar.WriteInt16(m_Probe);
        ar.WriteInt32(uint32_t(m_First));
        ar.WriteInt32(uint32_t(m_Last));
        ar.WriteInt16(m_Count);
        const uint32_t size = m_Samples ? m_Samples->SizeInBytes() : 0;
        ar.WriteInt32(size);
        if (size)
            ar.WriteBytes(m_Samples->Bytes().data(), size);
        return;
    }
    if (!loadVersion(ar))
        return;
    m_Probe = ar.ReadUInt16();
    m_First = ar.ReadInt32();
    m_Last = ar.ReadInt32();
    m_Count = ar.ReadUInt16();
    const uint32_t size = ar.ReadUInt32();
    // Samples read from bytes that stay as they are are held where they lie.
    if (ar.Keep())
        m_Samples = std::make_shared<const CSampleBuffer>(ar.Keep(), ar.BorrowByteRun(size), size);
    else
        m_Samples = std::make_shared<const CSampleBuffer>(ar.ReadByteRun(size));
}

CAsynchBlockOfData NewAsynchBlockOfData(uint16_t probe, int32_t first, int32_t last, uint16_t count,
                                        const AsynchSample* samples)
{
    CAsynchBlockOfData block;
    block.m_Probe = probe;
    block.m_First = first;
    block.m_Last = last;
    block.m_Count = count;
    block.m_Samples = CSampleBuffer::FromSamples(samples, samples ? count : 0);
    return block;
}

// --- CToleranceBandSection -------------------------------------------------

void CToleranceBandSection::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (m_Transient)
            return;
        ar.WriteInt32(kRecordVersion);
        ar.WriteString(m_Name);
        storeBool(ar, m_ShowName);
        ar.WriteInt32(uint32_t(m_PenStyle));
        ar.WriteInt32(uint32_t(m_LineWord3));
        ar.WriteInt32(uint32_t(m_Colour));
        storeBool(ar, m_Infinite);
        ar.WriteInt32(uint32_t(m_Duration));
        ar.WriteInt32(m_LowerStart);
        ar.WriteInt32(m_UpperStart);
        ar.WriteInt32(m_LowerEnd);
        ar.WriteInt32(m_UpperEnd);
        return;
    }
    m_Transient = 0;
    if (!loadVersion(ar))
        return;
    m_Name = ar.ReadString();
    m_ShowName = loadBool(ar);
    m_PenStyle = ar.ReadInt32();
    m_LineWord3 = ar.ReadInt32();
    m_Colour = ar.ReadInt32();
    m_Infinite = loadBool(ar);
    m_Duration = ar.ReadInt32();
    m_LowerStart = ar.ReadUInt32();
    m_UpperStart = ar.ReadUInt32();
    m_LowerEnd = ar.ReadUInt32();
    m_UpperEnd = ar.ReadUInt32();
}

// --- List images -----------------------------------------------------------

std::vector<uint8_t> ListToImage(const CGraphMarkerList& list) { return listToImage(list); }
std::vector<uint8_t> ListToImage(const CGraphEventsList& list) { return listToImage(list); }
std::vector<uint8_t> ListToImage(const CLoggerTriggersList& list) { return listToImage(list); }
std::vector<uint8_t> ListToImage(const CLoggerLimitList& list) { return listToImage(list); }
std::vector<uint8_t> ListToImage(const CAsynchBlockList& list) { return listToImage(list); }
std::vector<uint8_t> ListToImage(const CToleranceBandSectionList& list) { return listToImage(list); }

bool ImageToList(const uint8_t* bytes, size_t length, CGraphMarkerList& list, std::string* error)
{
    return imageToList(bytes, length, list, error);
}
bool ImageToList(const uint8_t* bytes, size_t length, CGraphEventsList& list, std::string* error)
{
    return imageToList(bytes, length, list, error);
}
bool ImageToList(const uint8_t* bytes, size_t length, CLoggerTriggersList& list, std::string* error)
{
    return imageToList(bytes, length, list, error);
}
bool ImageToList(const uint8_t* bytes, size_t length, CLoggerLimitList& list, std::string* error)
{
    return imageToList(bytes, length, list, error);
}
bool ImageToList(const uint8_t* bytes, size_t length, CAsynchBlockList& list, std::string* error,
                 std::shared_ptr<const void> keep)
{
    return imageToList(bytes, length, list, error, std::move(keep));
}
bool ImageToList(const uint8_t* bytes, size_t length, CToleranceBandSectionList& list, std::string* error)
{
    return imageToList(bytes, length, list, error);
}

}  // namespace qrv
