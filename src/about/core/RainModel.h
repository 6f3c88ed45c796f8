#pragma once
// The falling-character rain behind the About window: a grid of 8 x 12 pixel cells, two drops
// per column, each drop a head character with a dimmer one above it, and a cell 40 rows behind
// the head erased so that every column keeps a trail of fading characters. The model decides
// what each frame draws; the window does the drawing.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace voxmira {

// A whole number from low to high, both included. Tests give a scripted sequence.
using RainRandom = std::function<int(int low, int high)>;

struct RainDrop {
    int column = 0;      // fixed for the drop's life
    int row = 0;         // the head's row
    int speed = 1;       // 1 to 3: the drop moves one row every `speed` frames
    int brightness = 0;  // 0 to 99, per cent
};

struct RainColor {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const RainColor&, const RainColor&) = default;
};

// What one drop draws on one frame, in pixels of the grid's surface.
struct DropCells {
    int x = 0;             // left edge of the column
    int eraseTop = 0;      // the cell 40 rows behind the head, filled with black
    bool hasTrail = false;  // the head is below the top row
    int trailTop = 0;      // the cell above the head
    int headTop = 0;
    RainColor trail;
    RainColor head;
};

class RainModel {
public:
    static constexpr int MaxDrops = 5000;
    static constexpr int charWidth = 8;
    static constexpr int charHeight = 12;
    static constexpr int eraseDistance = 40;

    // random empty: a generator seeded from the system.
    explicit RainModel(RainRandom random = {});

    // The grid for a surface of this size (cells that do not fit whole are left out), and new
    // drops for it. The frame counter goes on.
    void setGrid(int bitmapWidth, int bitmapHeight);
    void resetFrameCounter() { FrameCounter = 0; }

    void InitDrops();
    void AddDrop();

    // One frame: for each drop in table order, picks its character, lets drawDropStep draw it
    // (called as drawDropStep(const RainDrop&, char16_t)) and moves it when its speed says so.
    template <class Draw>
    void RainTick(Draw&& drawDropStep)
    {
        for (int i = 0; i < DropCount; ++i) {
            RainDrop& drop = Drops[std::size_t(i)];
            const char16_t c = pickChar();
            drawDropStep(static_cast<const RainDrop&>(drop), c);
            advance(drop);
        }
        ++FrameCounter;
    }

    DropCells cells(const RainDrop& drop) const;

    // Row of the cell erased for a head at `row`: 40 rows behind, counted circularly over a
    // column of matrixHeight + 1 rows.
    static int eraseRow(int row, int matrixHeight);
    static RainColor headColor(int brightness);
    static RainColor trailColor(int brightness);

    int matrixWidth() const { return m_matrixWidth; }
    int matrixHeight() const { return m_matrixHeight; }
    int dropCount() const { return DropCount; }
    const RainDrop& drop(int index) const { return Drops[std::size_t(index)]; }
    std::uint64_t frameCounter() const { return FrameCounter; }
    const std::u16string& rainChars() const { return RainChars; }
    // Empty text: the default characters.
    void setRainChars(std::u16string chars);

private:
    char16_t pickChar();
    void advance(RainDrop& drop);
    int random(int low, int high);

    RainRandom m_random;
    int m_matrixWidth = 0;
    int m_matrixHeight = 0;
    std::array<RainDrop, MaxDrops> Drops{};  // fixed: nothing is allocated while the rain runs
    int DropCount = 0;
    std::uint64_t FrameCounter = 0;
    std::u16string RainChars = u"mir";
};

} // namespace voxmira
