/*
 * Keeps a fixed table of drops on a cell grid and works out the pixel cells and colours each drop
 * needs for a frame. setGrid sizes the grid and refills the table; each tick then draws a drop
 * where it stands and only afterwards lets advance move it. Every random choice goes through
 * random(), so a scripted source replays the same rain.
 */
#include "about/core/RainModel.h"

#include <algorithm>
#include <random>

namespace voxmira {

namespace {

// Integer scaling that rounds down: level 252 gives red 148 and blue 98.
constexpr int grayToRed(int level) { return level * 150 / 255; }
constexpr int grayToBlue(int level) { return level * 100 / 255; }

RainColor greenTone(int level)
{
    return {grayToRed(level), level, grayToBlue(level)};
}

// Brightness outside 0..99 never comes from the model; clamped so that a colour stays a colour.
int levelOf(int brightness)
{
    // Full brightness 99 becomes 252, as 99 * 255 / 100 is cut to a whole number.
    return std::clamp(brightness, 0, 99) * 255 / 100;
}

} // namespace

RainModel::RainModel(RainRandom random) : m_random(std::move(random))
{
    if (!m_random) {
        m_random = [engine = std::mt19937(std::random_device{}())](int low, int high) mutable {
            return std::uniform_int_distribution<int>(low, high)(engine);
        };
    }
}

int RainModel::random(int low, int high)
{
    // A range of one value takes no number from the source, which matters to a scripted sequence.
    if (high <= low)
        return low;
    // The clamp keeps a custom source from yielding an index outside the table or the text.
    return std::clamp(m_random(low, high), low, high);
}

void RainModel::setGrid(int bitmapWidth, int bitmapHeight)
{
    // A width of 100 pixels gives 12 columns and leaves 4 pixels unused.
    m_matrixWidth = std::max(0, bitmapWidth) / charWidth;
    m_matrixHeight = std::max(0, bitmapHeight) / charHeight;
    InitDrops();
}

void RainModel::setRainChars(std::u16string chars)
{
    RainChars = chars.empty() ? std::u16string(u"mir") : std::move(chars);
}

void RainModel::InitDrops()
{
    DropCount = 0;
    // Beyond 2500 columns the table is full and AddDrop ignores the rest.
    for (int i = 0; i < 2 * m_matrixWidth; ++i)
        AddDrop();
}

void RainModel::AddDrop()
{
    // Without columns there is nowhere to put a drop.
    if (DropCount >= MaxDrops || m_matrixWidth <= 0)
        return;
    RainDrop& drop = Drops[std::size_t(DropCount)];
    // With 12 columns, drops 0 and 12 share column 0.
    drop.column = DropCount % m_matrixWidth;
    drop.row = m_matrixHeight > 0 ? random(0, m_matrixHeight - 1) : 0;
    drop.speed = random(1, 3);
    drop.brightness = random(0, 99);
    ++DropCount;
}

char16_t RainModel::pickChar()
{
    return RainChars[std::size_t(random(0, int(RainChars.size()) - 1))];
}

void RainModel::advance(RainDrop& drop)
{
    // Speed 3 moves on frames 0, 3, 6 and so on; max avoids a division by zero.
    if (FrameCounter % std::uint64_t(std::max(1, drop.speed)) != 0)
        return;
    ++drop.row;
    // The head runs two rows past the grid before it restarts at the top with new speed and
    // brightness.
    if (drop.row > m_matrixHeight + 1) {
        drop.row = 0;
        drop.speed = random(1, 3);
        drop.brightness = random(0, 99);
    }
}

int RainModel::eraseRow(int row, int matrixHeight)
{
    const int column = std::max(0, matrixHeight) + 1;
    int e = row - eraseDistance;
    // Row 5 with height 30: e is -35 and column 31, so the erased row is 27.
    if (e < 0)
        e = (e % column + column) % column;
    return e;
}

RainColor RainModel::headColor(int brightness)
{
    return greenTone(levelOf(brightness));
}

RainColor RainModel::trailColor(int brightness)
{
    return greenTone(levelOf(brightness) / 3);
}

DropCells RainModel::cells(const RainDrop& drop) const
{
    DropCells c;
    c.x = drop.column * charWidth;
    c.eraseTop = eraseRow(drop.row, m_matrixHeight) * charHeight;
    c.hasTrail = drop.row > 0;
    // This is -12 for a head in row 0, so it counts only when hasTrail is set.
    c.trailTop = (drop.row - 1) * charHeight;
    c.headTop = drop.row * charHeight;
    c.head = headColor(drop.brightness);
    c.trail = trailColor(drop.brightness);
    return c;
}

} // namespace voxmira
