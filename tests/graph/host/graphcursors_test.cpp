// The pictures of the graph's six cursors: one for each role, all different,
// the hot spot on a drawn pixel; none for other ids.
#include "graph/host/graphcursors.h"

#include <gtest/gtest.h>

#include <vector>

using qrv::graph::GraphCursorPicture;

TEST(GraphCursors, SixDistinctPicturesWithTheirHotSpotsDrawn)
{
    const int ids[] = {177, 22902, 22903, 22904, 22905, 22906};
    std::vector<QImage> seen;
    for (int id : ids) {
        const auto pic = GraphCursorPicture(id);
        ASSERT_FALSE(pic.image.isNull()) << id;
        EXPECT_EQ(pic.image.size(), QSize(32, 32));
        EXPECT_TRUE(pic.image.rect().contains(pic.hotSpot));
        EXPECT_GT(qAlpha(pic.image.pixel(pic.hotSpot)), 0) << id;
        for (const QImage& other : seen)
            EXPECT_NE(pic.image, other) << id;
        seen.push_back(pic.image);
    }
    EXPECT_TRUE(GraphCursorPicture(1).image.isNull());
    EXPECT_TRUE(GraphCursorPicture(22907).image.isNull());
}
