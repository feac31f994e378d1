// The small records a profile keeps besides its readings (graph markers,
// events, logger triggers, tolerance-band sections, logger limits and blocks
// of asynchronous samples) and the archive images in which each list is
// stored as one raw block of the profile file (tag 27: index 1 markers,
// 3 events, 4 triggers, 5 tolerance-band sections, 6 limits, 7 asynchronous
// blocks).
//
// Image of a list: the count of stored records (transient ones are left out),
// then each record as an int32 version (1) and its fields in order. Records
// made for display only carry a transient flag and are never stored.
#pragma once

#include "data/readingword.h"
#include "data/recordarchive.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qrv {

// Tags and indexes of the profile's record list blocks.
constexpr int kProfileRecordTag = 27;
enum ProfileRecordIndex : int {
    kMarkerListIndex = 1,
    kSavedZoomIndex = 2,  // no list
    kEventListIndex = 3,
    kTriggerListIndex = 4,
    kToleranceSectionListIndex = 5,
    kLimitListIndex = 6,
    kAsynchBlockListIndex = 7,
};

constexpr int32_t kRecordVersion = 1;

class CGraphMarker {
public:
    CGraphMarker() = default;
    // A marker the user places on the 2-D graph (transient 0).
    CGraphMarker(int32_t transient, int32_t axis, double x, double y);
    void Serialize(CArchive& ar);

    double m_X = 0;
    double m_Y = 0;
    int32_t m_Axis = 1;
    int32_t m_Reserved = 0;
    int32_t m_FillColour = 0x7F;
    int32_t m_LineColour = 0;
    int32_t m_Style3 = -1;
    int32_t m_LabelBackColour = -1;
    int32_t m_LabelFrameColour = -1;
    int32_t m_LabelTextColour = -1;
    int32_t m_Style[4] = {-1, -1, -1, -1};
    int32_t m_LabelMoved = 0;
    int32_t m_Size = 4;
    int32_t m_LineWidth = 1;
    int32_t m_LabelOffsetX = 0;
    int32_t m_LabelOffsetY = 0;
    int32_t m_Reserved2 = -1;
    std::string m_Label;
    int32_t m_Transient = 1;
    // Rectangles of the last drawing, in memory only.
    int32_t m_MarkerRect[4] = {0, 0, 0, 0};
    int32_t m_LabelRect[4] = {0, 0, 0, 0};
};

class CGraphEvents {
public:
    CGraphEvents() = default;
    void Serialize(CArchive& ar);
    // Fills pen style, pen width and colour class from a style code 0-9 (the
    // code + 1000 goes to m_Code); the label is hidden and the mark shown.
    // False, and nothing changed, for any other code.
    bool ApplyStyleCode(int code);
    // Pen colour (0x00BBGGRR) of the colour class: neutral, alarm or good.
    uint32_t PenColour() const;

    double m_Start = 0;
    double m_End = 0;
    int32_t m_Code = 0;
    uint16_t m_Probe = 0;  // not stored
    int32_t m_ColourClass = 0;
    int32_t m_Transient = 1;
    std::string m_Text;
    bool m_ShowLabel = true;
    int32_t m_PenStyle = 2;
    int32_t m_PenWidth = 1;
    int32_t m_ShowMark = 1;
};

class CLoggerTriggers {
public:
    CLoggerTriggers() = default;
    void Serialize(CArchive& ar);

    ReadingWord m_Level = 0;
    std::string m_Text;
    int32_t m_Transient = 0;
    bool m_ShowText = true;
    int32_t m_PenStyle = 1;
    int32_t m_PenWidth = 1;
    uint32_t m_Colour = 0;
};

class CLoggerLimit {
public:
    CLoggerLimit() = default;
    void Serialize(CArchive& ar);

    ReadingWord m_Low = kReadingNoValue;
    ReadingWord m_High = kReadingNoValue;
    int32_t m_Probe = -1;
    bool m_Enabled = false;
    bool m_ShowOnGraph = false;
    int32_t m_PenStyle = 2;
    int32_t m_PenWidth = 1;
};

// One asynchronous sample: milliseconds since the start of the run and the reading.
struct AsynchSample {
    int64_t time = 0;
    ReadingWord reading = 0;
};
constexpr size_t kAsynchSampleSize = 12;

// The samples of an asynchronous block as stored: 12 bytes each (int64 time,
// uint32 reading word). Shared between copies of a block; the last owner frees
// it. Never changed once made: its bytes are its own, or the bytes of a file's
// block where they were read, held without a copy.
class CSampleBuffer {
public:
    CSampleBuffer() = default;
    explicit CSampleBuffer(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)), m_Size(m_Bytes.size()) {}
    // `size` bytes at `bytes`, in memory that `keep` holds and nothing changes any more.
    CSampleBuffer(std::shared_ptr<const void> keep, const uint8_t* bytes, size_t size)
        : m_Keep(std::move(keep)), m_Borrowed(bytes), m_Size(size)
    {
    }
    static std::shared_ptr<CSampleBuffer> FromSamples(const AsynchSample* samples, size_t count);

    uint32_t SizeInBytes() const { return uint32_t(m_Size); }
    size_t SampleCount() const { return m_Size / kAsynchSampleSize; }
    AsynchSample Sample(size_t i) const;
    std::span<const uint8_t> Bytes() const { return {m_Borrowed ? m_Borrowed : m_Bytes.data(), m_Size}; }
    bool SameBytes(const CSampleBuffer& other) const
    {
        const auto a = Bytes(), b = other.Bytes();
        return a.size() == b.size() && (a.data() == b.data() || std::equal(a.begin(), a.end(), b.begin()));
    }

private:
    std::vector<uint8_t> m_Bytes;
    std::shared_ptr<const void> m_Keep;
    const uint8_t* m_Borrowed = nullptr;
    size_t m_Size = 0;
};

class CAsynchBlockOfData {
public:
    CAsynchBlockOfData() = default;
    void Serialize(CArchive& ar);
    // The number of owners of the sample buffer (0 without one).
    long BufferUseCount() const { return m_Samples ? m_Samples.use_count() : 0; }
    size_t SampleCount() const { return m_Samples ? m_Samples->SampleCount() : 0; }
    AsynchSample Sample(size_t i) const { return m_Samples->Sample(i); }

    uint16_t m_Probe = 0;
    int32_t m_First = 0;
    int32_t m_Last = 0;
    uint16_t m_Count = 0;
    std::shared_ptr<const CSampleBuffer> m_Samples = std::make_shared<const CSampleBuffer>();
};

// A block from a probe, the two positions, a count and that many samples (copied).
CAsynchBlockOfData NewAsynchBlockOfData(uint16_t probe, int32_t first, int32_t last, uint16_t count,
                                        const AsynchSample* samples);

class CToleranceBandSection {
public:
    CToleranceBandSection() = default;
    void Serialize(CArchive& ar);

    std::string m_Name;
    int32_t m_Transient = 0;
    bool m_ShowName = false;
    int32_t m_PenStyle = 0;
    int32_t m_LineWord3 = 0;
    int32_t m_Colour = 0;
    bool m_Infinite = false;
    int32_t m_Duration = 0;
    ReadingWord m_LowerStart = 0;
    ReadingWord m_UpperStart = 0;
    ReadingWord m_LowerEnd = 0;
    ReadingWord m_UpperEnd = 0;
};

using CGraphMarkerList = std::vector<CGraphMarker>;
using CGraphEventsList = std::vector<CGraphEvents>;
using CLoggerTriggersList = std::vector<CLoggerTriggers>;
using CLoggerLimitList = std::vector<CLoggerLimit>;
using CAsynchBlockList = std::vector<CAsynchBlockOfData>;
using CToleranceBandSectionList = std::vector<CToleranceBandSection>;

// The image of a list; empty (no bytes) when it could not be built, in which
// case the caller writes no block. An empty list gives the 2 bytes 00 00.
std::vector<uint8_t> ListToImage(const CGraphMarkerList& list);
std::vector<uint8_t> ListToImage(const CGraphEventsList& list);
std::vector<uint8_t> ListToImage(const CLoggerTriggersList& list);
std::vector<uint8_t> ListToImage(const CLoggerLimitList& list);
std::vector<uint8_t> ListToImage(const CAsynchBlockList& list);
std::vector<uint8_t> ListToImage(const CToleranceBandSectionList& list);

// Appends the records of an image to the list. Reading stops without error
// where an image that announces more records than it holds ends between two
// records. A record cut short, a length beyond the end of the image or bytes
// left over after the announced records make the image damaged: the records
// read before the damage stay in the list, the answer is false and `error`
// (when given) says what was wrong. Nothing is ever read past the end.
bool ImageToList(const uint8_t* bytes, size_t length, CGraphMarkerList& list, std::string* error = nullptr);
bool ImageToList(const uint8_t* bytes, size_t length, CGraphEventsList& list, std::string* error = nullptr);
bool ImageToList(const uint8_t* bytes, size_t length, CLoggerTriggersList& list, std::string* error = nullptr);
bool ImageToList(const uint8_t* bytes, size_t length, CLoggerLimitList& list, std::string* error = nullptr);
// `keep`, when given, holds the image's bytes, which nothing changes any more:
// the blocks' samples are then held where they lie in it, not copied.
bool ImageToList(const uint8_t* bytes, size_t length, CAsynchBlockList& list, std::string* error = nullptr,
                 std::shared_ptr<const void> keep = {});
bool ImageToList(const uint8_t* bytes, size_t length, CToleranceBandSectionList& list,
                 std::string* error = nullptr);

}  // namespace qrv
