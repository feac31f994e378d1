// The small preview pictures a profile stores when it is saved. The graph
// engine draws them; the data model only asks for them through this
// interface. Without a source (no graph view, the reader build, tests) a
// save stores no previews.
#pragma once

#include <cstdint>
#include <vector>

class CProfileDocument;

class IProfilePreviewSource {
public:
    virtual ~IProfilePreviewSource() = default;
    // True when the main frame shows a graph view that can draw previews.
    virtual bool CanDrawPreviews() = 0;
    // Draws graph type `graphType` of the profile into a cleared picture of
    // width x height pixels and gives its complete bitmap file image; false
    // when nothing was drawn.
    virtual bool DrawPreview(CProfileDocument& profile, int graphType, int width, int height,
                             std::vector<uint8_t>& bitmapFile) = 0;
};

namespace qrv {
IProfilePreviewSource* GetProfilePreviewSource();
void SetProfilePreviewSource(IProfilePreviewSource* source);
}  // namespace qrv
