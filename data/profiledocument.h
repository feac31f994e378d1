// A profile: a template with the readings of one run of the datalogger
// through the oven. Besides the template's blocks it keeps
//
//   (17,0)        name                     (17,1)[n]  information values, below
//   (18,p)        readings of probe p: one reading word per sample (raw block)
//   (21,n)        texts and dates          (22,n)     collection details
//   (24,k)        preview pictures         (27,k)     record list images, saved zoom
//   tags 6, 7     its own copy of the probe layout
//   tags 8, 9     its own copy of the paint type
//
// In memory: the six record lists, computed probes (dew point, Delta T,
// script probes), live buffers while readings arrive, cached counters, the
// zoom table of the oven's zones and the hidden-probe list of the 2-D graph.
//
// Sample times count from the first sample of the run; graphs and results
// count from the oven-start sample; dates are automation dates (days since
// 30 December 1899).
#pragma once

#include "data/documenttype.h"
#include "data/profilerecords.h"
#include "data/readingword.h"
#include "data/templatedocument.h"

#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CDataloggerCom;

// Elements of the information block (17,1).
enum ProfileInfo : int {
    ZLM_NUMBER_OF_PROBES = 0,
    ZLM_NUMBER_OF_READINGS = 1,
    ZLM_SAMPLE_RATE = 2,
    ZLM_METHOD_OF_FILE_CREATION = 3,
    ZLM_OVEN_START_OFFSET = 4,
    ZLM_AUTOGENERATE_RESULTS_FROM_PAINT_TYPE = 5,
    ZLM_LOGGER_KIND = 6,
    ZLM_TOLERANCE_EDITOR_MARK = 7,
    ZLM_RELATIVE_TIME = 8,
    ZLM_DELTA_T_LIMIT = 9,
    ZLM_DELTA_T_CHECKED = 10,
    ZLM_SHOW_LOGGER_LIMITS = 11,
    ZLM_HIDE_DELTA_T_LINE = 12,
};

// How the file was made ((17,1)[3]).
enum ProfileCreation : int {
    kCreatedByDownload = 1,
    kCreatedByRunFileImport = 2,
    kCreatedByBatchImport = 4,
    kCreatedByLiveRecording = 5,
};

// Texts (21,n).
enum ProfileText : int {
    ZLM_USER_NOTES = 0,
    ZLM_OPERATOR_NAME = 1,
    ZLM_LOGGER_SERIAL_ID = 2,
    ZLM_LOGGER_TYPE = 3,
    ZLM_LOGGER_FIRMWARE_VERSION = 4,
    ZLM_DOWNLOAD_DATE_TIME = 5,
    ZLM_START_RUN_DATE_TIME = 6,
    ZLM_LOGGER_BATCH_ID = 7,
    ZLM_PROGRAM_TITLE = 9,
    ZLM_PROGRAM_VERSION = 10,
};

// Preview pictures (24,k).
enum ProfilePreview : int {
    ZLM_2D_GRAPH_IMAGE = 0,
    ZLM_TIME_ABOVE_GRAPH_IMAGE = 1,
    ZLM_GRAPH_CURE_GRAPH_IMAGE = 2,
    ZLM_3D_GRAPH_IMAGE = 3,
};

// Largest preview picture a profile keeps.
constexpr size_t kMaxPreviewImageSize = 65535;

class CProfileDocument : public CTemplateDocument {
public:
    // A block of the probe layout or paint type copy as it stood at the last
    // sync with the profile's own blocks.
    struct CopyBlockState {
        uint16_t kind = 0;
        int32_t declared = 0;
        uint32_t reserved = 0;
        std::vector<uint8_t> payload;
        bool operator==(const CopyBlockState&) const = default;
    };

    explicit CProfileDocument(IDocumentOwner* owner = nullptr);
    ~CProfileDocument() override;

    // --- Overrides of the sub-document ----------------------------------
    // Asked as a profile with the flag set, a tolerance band or reference
    // cure curve answers as the profile it derives from.
    CSubDocument* GetAsEx(int type, bool flag) override;
    CSubDocument* GetAs(int type) override;
    // The part of the file name after the first "__", the whole name without one.
    std::string GetTitle() const override;
    bool Read(qrv::File& file, int type) override;
    bool Write(qrv::File& file) override;
    void Clear() override;
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
    // Builds the zoom table from the oven's zones; the count is not used.
    void AllocZoomTable(int count) override;

    // --- Links -------------------------------------------------------------
    // Link 0 the oven set-up (opened from its file, as in the template), 1 the
    // paint type and 2 the probe layout: the profile's own copies, made from
    // its blocks of tags 8, 9 and 6, 7 (a path first copies the file's blocks
    // into the profile). What is changed through them is written with the
    // profile.
    bool AttachLink(int link, const std::string& path) override;
    // The profile's own probe layout. Each call first brings the copy and the
    // profile's blocks of tags 6 and 7 level with each other.
    CProbeDocument* GetProbeDocument() const override;
    // The profile's own paint type (tags 8 and 9), brought level likewise.
    CProductDocument* GetOwnProductDocument() const;
    // Brings the copies and the profile's own blocks level: what was changed
    // on either side since the last call goes across.
    void syncOwnCopies();

    // --- Recalculation -----------------------------------------------------
    // Deletes the events made by the last recalculation (transient 2); the
    // column and band steps come with the profile's channels.
    void Recalculate() override;
    // A column's parameter i for a probe (-1: none), as the results engine
    // takes it: besides the paint type's temperatures, source 3 gives the
    // column's maximum temperature and source 4 the probe's largest reading.
    int32_t GetResultColumnParameter(const CResultColumn& column, int i, int probe) override;
    // Computed channels of humidity loggers; they come with the profile's channels.
    virtual void AddDerivedChannels();
    bool RefreshResults();

    // --- Information values (17,1) ---------------------------------------
    int32_t GetInfo(int n);
    bool SetInfo(int n, int32_t value);
    // Probe count, computed probes included.
    virtual int GetProbeCount() const { return m_nProbeCount; }
    // Ignored (true) unless 0 <= n < 256.
    bool SetProbeCount(int n);
    int32_t GetSampleCount() const { return m_nSampleCount; }
    bool SetSampleCount(int32_t n);
    int32_t GetSampleCapacity() const { return m_nCapacity; }
    // Only when no capacity is set yet.
    bool SetSampleCapacity(int32_t n);
    int32_t GetSampleInterval() const { return m_nInterval; }
    bool SetSampleInterval(int32_t milliseconds);
    int32_t GetOvenStartSample() const { return m_nOvenStart; }
    bool SetOvenStartSample(int32_t n);
    bool HasLoggerLimits();
    bool IsGrowing() const { return m_nSampleCount < m_nCapacity; }
    void ReloadCachedValues();

    // --- Texts and dates ---------------------------------------------------
    // (21,n); n = 0 also gets the scripts' output unless raw; n = 1 empty
    // gives the computer and user name.
    bool GetInfoText(int n, std::string& text, bool raw);
    bool GetInfoText(int n, std::string& text) { return GetInfoText(n, text, false); }
    bool SetInfoText(int n, const std::string& text);
    bool GetDateTime(int n, double& date);
    bool SetDateTime(int n, double date);
    bool GetDetailText(int n, std::string& text);
    bool SetDetailText(int n, const std::string& text);
    // The profile's own name (17,0); the template's name stays (10,0).
    std::string GetName() const { return m_strProfileName; }
    bool SetName(const std::string& text);
    int GetRunDaySpan() const { return m_nDaySpan; }
    // A complete bitmap file image into (24,k); false when k is not 0-3 or the
    // image is larger than a preview may be.
    bool SetPreviewImage(int k, const std::vector<uint8_t>& bitmapFile);
    bool GetSavedZoom(float zoom[4]) const;
    void SetSavedZoom(const float zoom[4]);

    // --- Probes and readings -----------------------------------------------
    // A buffer of capacity words with the probe's readings. A computed probe
    // or a probe with a live buffer hands out that array itself.
    bool AllocateProbe(int n, qrv::ReadingWord*& buffer);
    // Gives a buffer back; with write back the readings are stored as (18,n).
    bool FreeProbe(int n, qrv::ReadingWord*& buffer, bool writeBack);
    // The probe's readings where they are kept, without a copy: `words` of
    // them (a buffer from AllocateProbe holds the same words, then zeros up
    // to the capacity). Null with 0 words when the probe has none. The
    // pointer holds until the probe's readings are next changed; `keep`, when
    // given, gets what holds the words longer where there is such a thing
    // (readings read from the file or adopted), null otherwise.
    const qrv::ReadingWord* PeekProbeReadings(int n, size_t& words, std::shared_ptr<const void>* keep = nullptr) const;
    // The stamp of the block PeekProbeReadings gives the readings from
    // (CDataDisk::Stamp); 0 when they are kept elsewhere (computed or live
    // readings), whose words then tell their state.
    uint64_t ProbeReadingsStamp(int n) const;
    // The probe's readings to read only, capacity words as AllocateProbe
    // gives them, without a copy where the profile holds them whole (a
    // computed probe, a live buffer, or readings read from the file or
    // adopted that cover the capacity); otherwise a copy. `keep` holds the
    // memory for as long as the borrower needs it, also when the probe's
    // readings are changed meanwhile. Counts as handed out until ReturnProbe.
    bool BorrowProbe(int n, const qrv::ReadingWord*& readings, std::shared_ptr<const void>& keep);
    void ReturnProbe(int n, const qrv::ReadingWord*& readings, std::shared_ptr<const void>& keep);
    int GetHandedOutBuffers() const { return m_nHandedOut; }
    // Appends a computed probe; -1 unless count equals the sample count.
    int AddComputedProbe(const qrv::ReadingWord* readings, int32_t count);
    bool IsComputedProbe(int n) const { return m_computed.count(n) != 0; }
    bool IsDewPointProbe(int n) const { return m_dewPointProbes.count(n) != 0; }
    bool IsDeltaTProbe(int n) const { return n >= 0 && n == m_nDeltaTProbe; }
    bool HasLiveBuffer(int n) const { return m_live.count(n) != 0; }
    void MarkDewPointProbe(int n) { m_dewPointProbes.insert(n); }
    void SetDeltaTProbe(int n) { m_nDeltaTProbe = n; }
    int GetDeltaTProbe() const { return m_nDeltaTProbe; }
    void RemoveComputedProbes();
    void RemoveLiveBuffers();
    // Probe layout values the profile reads from its own copy.
    bool GetProbeName(int n, std::string& name);
    bool IsAirProbe(int n);
    int CountResultProbes();
    int GetResultProbe(int k);
    // Sample shift of probe n: its lag at the set-up's line speed, in samples.
    int32_t GetProbeShift(int n);
    // True when the last valid reading of probe n (shift applied) has that kind.
    bool ProbeHasReadingKind(int n, uint32_t kind);
    uint32_t GetFirstNonTemperatureKind();
    // Rows a consumer walks: the sample count, or for a complete profile with
    // asynchronous blocks the rows of its merged table.
    int32_t GetRowCount();
    // Replaces the probe's asynchronous blocks by one new block.
    void AddAsynchBlock(int probe, int32_t first, int32_t last, int32_t count, const qrv::AsynchSample* samples);
    void DropAsynchBlocks(int probe);
    // The probe's first `keep` asynchronous samples followed by `count` new
    // ones, in the blocks AddAsynchBlock would make of them all; its full
    // leading blocks are kept as they are, so a growing channel costs only
    // its last block and the new samples.
    void ExtendAsynchBlock(int probe, int32_t first, int32_t last, int32_t keep, int32_t count,
                           const qrv::AsynchSample* samples);
    // How far a derived channel (0 dew point, 1 Delta T) was last built on a
    // growing run, so that a live poll extends it over the new rows only.
    struct DerivedChannelProgress {
        int probe = -1;
        int32_t rows = 0;
        int32_t interval = 0;
    };
    DerivedChannelProgress& GetDerivedChannelProgress(int which) { return m_derivedProgress[which == 1 ? 1 : 0]; }
    // Cure-curve cache: the cumulative cure curve of every probe, built when
    // first asked; dropped when the paint type, the readings or the probes change.
    const float* GetProbeCureCurve(int n);
    // Probe n's cure at sample s moved by the probe's shift (clamped to the
    // run); 0 when no cache could be built.
    float GetCurveValue(int n, int32_t s);
    float GetMaximumCurveTotal();
    void DropCureCurveCache();
    // Live readings: the first call sets the origin, every later call adds a
    // sample for each whole interval passed, repeating the newest readings.
    bool AppendReadings(double dateTime, const qrv::ReadingWord* readings, int count);

    // --- Times ---------------------------------------------------------------
    // Hundredths of a second (from the oven start unless absolute) as a date.
    bool GetSampleDateTime(int64_t hundredths, double& date, bool absolute);
    int32_t GetSampleAtDateTime(double date);
    int32_t GetSecondsSinceStart(double date);
    void FormatSampleTime(int64_t hundredths, int style, int decimals, std::string& text);
    void FormatSampleTime64(int64_t milliseconds, int style, int decimals, std::string& text);
    // The pattern of the times FormatSampleTime gives, for a heading: the
    // duration style's input hint ("MMM:SS") for relative times, hours,
    // minutes and seconds ("HHH:MM:SS") for clock times.
    void FormatSampleTimeHint(int decimals, std::string& text);

    // --- Record lists ------------------------------------------------------------
    qrv::CGraphMarkerList& GetMarkers() { return m_markers; }
    qrv::CGraphEventsList& GetEvents() { return m_events; }
    qrv::CLoggerTriggersList& GetTriggers() { return m_triggers; }
    qrv::CToleranceBandSectionList& GetToleranceSections() { return m_sections; }
    qrv::CLoggerLimitList& GetLoggerLimits() { return m_limits; }
    qrv::CAsynchBlockList& GetAsynchBlocks() { return m_asynch; }
    const qrv::CAsynchBlockList& GetAsynchBlocks() const { return m_asynch; }
    bool WereListsRead() const { return m_bListsRead; }

    // Probes the 2-D graph does not draw (memory only).
    const std::vector<int32_t>& GetHiddenProbes() const { return m_hiddenProbes; }
    void SetHiddenProbes(std::vector<int32_t> probes) { m_hiddenProbes = std::move(probes); }

    // For each tag 0 to 22, this document's blocks are replaced by the other's.
    void CopyBlocksFrom(const CSubDocument& other);

    // What was wrong with the file last read (empty when nothing was): block
    // reading stopped early, record list images that could not be read whole,
    // readings shorter than the sample count.
    const std::vector<std::string>& GetReadProblems() const { return m_readProblems; }

protected:
    // Stores the band's own lists before a write; the tolerance band overrides it.
    void StoreListImage(int index, const std::vector<uint8_t>& image);

private:
    void resetProfileState();
    void readLists();
    void writeLists();
    void flushLiveBuffers();
    void buildTriggerAnnotations();
    void runEventScript();
    double runStartDate();
    void mergeProbeLayout(CSubDocument& layout);
    // The probe layout (link 2) or paint type (link 1) copy made afresh from
    // the profile's own blocks of tags 6, 7 or 8, 9.
    void loadOwnCopy(int link);
    void snapshotCopy(int link);
    void refreshCopyCaches(int link);
    void setLayoutProbeCount(int n);
    bool isResultProbe(int p);
    bool buildCureCurves();

    // Record lists.
    qrv::CGraphMarkerList m_markers;
    qrv::CGraphEventsList m_events;
    qrv::CLoggerTriggersList m_triggers;
    qrv::CToleranceBandSectionList m_sections;
    qrv::CLoggerLimitList m_limits;
    qrv::CAsynchBlockList m_asynch;
    bool m_bListsRead = false;
    // Image of each list as it stood after reading: an unchanged list keeps
    // its block byte for byte, also when its image was damaged.
    std::map<int, std::vector<uint8_t>> m_readImages;
    // The same for the asynchronous blocks, which can be large: the blocks
    // themselves as they stood (their samples shared, not copied). Blocks
    // equal in every field and sample make the same image.
    std::optional<qrv::CAsynchBlockList> m_readAsynch;
    // State of the copies' blocks at the last sync: 0 probe layout, 1 paint type.
    std::map<uint32_t, CopyBlockState> m_copySnapshots[2];

    // Computed probes and live buffers.
    std::map<int, std::vector<qrv::ReadingWord>> m_computed;
    std::set<int> m_dewPointProbes;
    int m_nDeltaTProbe = -1;
    DerivedChannelProgress m_derivedProgress[2];
    std::map<int, std::vector<qrv::ReadingWord>> m_live;
    int32_t m_nLiveFlushed = 0;  // samples of the live buffers already in (18,p)

    // Caches.
    int m_nProbeCount = 0;
    int32_t m_nSampleCount = 0;
    int32_t m_nCapacity = 0;
    int32_t m_nInterval = 0;
    int32_t m_nOvenStart = 0;
    double m_liveOrigin = 0;  // date of live sample 0
    std::string m_strProfileName;
    float m_savedZoom[4] = {0, 0, 0, 0};
    bool m_bSavedZoomValid = false;
    bool m_bSavedZoomKnown = false;  // read from the file or set
    int m_nDaySpan = 0;
    int m_nHandedOut = 0;
    std::vector<int32_t> m_hiddenProbes;
    std::vector<std::string> m_readProblems;
    // Cure curves, sample count floats per probe.
    std::vector<float> m_cureCurves;
    bool m_bCureCurvesTried = false;
    int m_nLastShiftProbe = -1;
    int32_t m_nLastShift = 0;
};

// Splits at the first "__" that is not at position 0; otherwise both sides
// get the whole text.
void SplitAtDoubleUnderscore(const std::string& text, std::string& left, std::string& right);
void JoinWithDoubleUnderscore(std::string& out, const std::string& left, const std::string& right);
void AppendNumber(long value, std::string& text);
// The drive and folder of path1 with the file name and extension of path2.
void CombineFolderAndName(const std::string& path1, std::string& out, const std::string& path2);
// An automation date as a broken-down time; false when it is not a valid date.
bool AutomationDateToTm(double date, struct tm& out);
