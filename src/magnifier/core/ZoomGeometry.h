#pragma once
// Where one frame of the magnifier captures and where its crosshair goes. Coordinates are
// physical screen pixels; a rectangle's right and bottom lie outside it.
#include <cstdint>

namespace voxmira {

struct ZoomPoint {
    int x = 0, y = 0;
    friend bool operator==(const ZoomPoint&, const ZoomPoint&) = default;
};

struct ZoomSize {
    int width = 0, height = 0;
    friend bool operator==(const ZoomSize&, const ZoomSize&) = default;
};

struct ZoomRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(ZoomPoint p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
    bool encloses(const ZoomRect& r) const { return left <= r.left && top <= r.top && r.right <= right && r.bottom <= bottom; }
    bool overlaps(const ZoomRect& r) const { return r.left < right && left < r.right && r.top < bottom && top < r.bottom; }
    // The part both cover; empty (width or height 0 or less) where they do not overlap.
    ZoomRect intersected(const ZoomRect& r) const
    {
        return {left > r.left ? left : r.left, top > r.top ? top : r.top, right < r.right ? right : r.right,
                bottom < r.bottom ? bottom : r.bottom};
    }
    friend bool operator==(const ZoomRect&, const ZoomRect&) = default;
};

struct ZoomFrame {
    ZoomRect capture;       // the screen area that fills the whole view
    ZoomPoint cross;        // where the crosshair's lines meet, in view pixels
    int armX = 0, armY = 0; // each line runs from cross - arm up to, not including, cross + arm
    friend bool operator==(const ZoomFrame&, const ZoomFrame&) = default;
};

// The slider's steps 1..4 stand for 2x, 4x, 6x and 8x.
constexpr int MinZoomStep = 1;
constexpr int MaxZoomStep = 4;
inline int nominalZoomFactor(int step) { return 2 * step; }

// numerator / denominator rounded to the nearest integer, halves to the even neighbour
// (5/2 gives 2, 7/2 gives 4). denominator must be positive.
std::int64_t roundHalfToEven(std::int64_t numerator, std::int64_t denominator);

// Half the capture's width (or height) for a view that long: viewLength / (4 * step), rounded
// halves to even, so that the capture is about a factor 2 * step smaller than the view.
int zoomHalfExtent(int viewLength, int step);

// The frame for a pointer, a view size, a slider step and the virtual screen's size. The capture
// is centred on the pointer and then pushed back onto the screen: left, top, right, bottom, in
// that order, each against the result of the one before, with 0 and the virtual screen's size as
// bounds. A capture larger than the screen therefore ends up sticking out on the left or top.
// The crosshair is placed with the nominal factor 2 * step, not the capture's real one.
// A step outside 1..4 is taken as the nearest valid one; negative sizes count as 0.
ZoomFrame planZoomFrame(ZoomPoint pointer, ZoomSize view, int step, ZoomSize virtualScreen);

} // namespace voxmira
