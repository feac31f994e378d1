// A probe layout: the thermocouple channels (numbered from 0) with their
// names, colours, positions on a picture of the product (mm), lags behind the
// product's leading edge, and how each channel is treated.
//
// Keys: (6, 0) name, (6, 1) picture file, (6, 2)[n] layout values (0 picture
// hidden, 5 distance unit, 6 probe count, 7 lags from positions), (6, 3)/(6, 4)
// [probe] x/y, (6, 5)[probe] colour, (6, 6) air probe, (6, 7) flow direction,
// (6, 8)[n] display colours, (6, 9)[probe] stored lag, (6, 10) 0 = enabled,
// (6, 11) 0 = shown in results, (6, 12) reading kind - 1, (6, 13) a value read
// by the probe views, (6, 14) air temperature channel, (6, 15) display flags,
// (6, 16) special channel, (7, probe) probe name.
#pragma once

#include "data/documenttype.h"
#include "data/subdocument.h"
#include "platform/base/types.h"

#include <string>

class CProbeDocument : public CSubDocument {
public:
    explicit CProbeDocument(IDocumentOwner* owner = nullptr);

    bool AttachBlocks(CDataDisk* first, int type) override;
    bool Read(qrv::File& file, int type) override;
    void Clear() override;
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;

    // Element n of (6, 2); element 6 is the number of probes, which stands
    // above kMaxProbes only when the layout holds the last probe.
    static constexpr int kMaxProbes = 255;
    int32_t GetLayoutValue(int n);
    bool SetLayoutValue(int n, int32_t value);
    bool IsImageDisplayed();
    bool SetImageDisplayed(bool display);
    bool GetImageName(std::string& name);
    bool SetImageName(const std::string& name);
    // A probe without a stored name gets "Probe #n" at once, counting only
    // the channels before it that are not special.
    bool GetProbeName(int probe, std::string& name);
    bool SetProbeName(int probe, const std::string& name);
    qrv::Colour GetProbeColour(int probe, int& flag);
    bool SetProbeColour(int probe, int flag, qrv::Colour colour);
    bool GetProbePosition(int probe, int32_t* x, int32_t* y);
    bool SetProbePosition(int probe, int32_t x, int32_t y);
    bool IsAirProbe(int probe);
    bool SetAirProbe(int probe, bool air);
    bool IsProbeEnabled(int probe);
    bool SetProbeEnabled(int probe, bool enabled);
    bool IsResultProbe(int probe);
    bool SetResultProbe(int probe, bool shown);
    bool IsChannelKind(int probe, int kind);
    bool SetChannelKind(int probe, int kind);
    bool IsAirTemperatureChannel(int probe);
    bool SetAirTemperatureChannel(int probe, bool air);
    bool IsSpecialChannel(int probe);
    bool SetSpecialChannel(int probe, bool special);
    int GetProbeTag13(int probe);
    bool SetDisplayFlags(int32_t bits);
    bool HasDisplayFlags(int32_t mask);
    qrv::Colour GetDisplayColour(int n, int& flag);
    bool SetDisplayColour(int n, int flag, qrv::Colour colour);
    int GetFlowDirection();
    bool SetFlowDirection(int direction);
    // The stored lag, or, while lags come from positions, the distance
    // behind the product's leading edge in the flow direction.
    int32_t GetProbeLag(int probe);
    bool SetProbeLag(int probe, int32_t lag);
    std::string GetName() const { return m_strName; }
    bool SetName(const std::string& name);

protected:
    bool CountsBorneOut() override;

private:
    void fillCaches();

    std::string m_strName;
    int32_t m_lagsFromPositions = 0;
    int16_t m_flowDirection = 0;
};
