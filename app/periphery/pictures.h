// The pictures of the about box and the tip of the day, drawn in code so
// that they stay sharp and need no picture files: the flag animation (twelve
// frames of 61 x 50 pixels side by side, the flag run up its pole and then
// waving to rest) and the light bulb beside "Did you know...".
#pragma once

#include <QImage>

namespace qrv::periphery {

inline constexpr int kFlagFrameWidth = 61;
inline constexpr int kFlagFrameHeight = 50;
inline constexpr int kFlagFrames = 12;

// The strip of all frames, transparent where nothing is drawn.
QImage FlagAnimationStrip();
// The bulb, `side` pixels square, transparent around it.
QImage LightBulbPicture(int side);

}  // namespace qrv::periphery
