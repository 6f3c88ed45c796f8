#pragma once
// A window onto 32-bit pixels (0xAARRGGBB in a 32-bit word, as QImage::Format_RGB32 keeps them)
// that someone else owns. stride counts pixels from one row to the next.
#include <cstddef>
#include <cstdint>

namespace voxmira {

struct PixelRows {
    std::uint32_t* data = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;
    std::uint32_t* row(int y) const { return data + y * stride; }
};

struct ConstPixelRows {
    const std::uint32_t* data = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;
    ConstPixelRows() = default;
    ConstPixelRows(const std::uint32_t* d, int w, int h, std::ptrdiff_t s) : data(d), width(w), height(h), stride(s) {}
    ConstPixelRows(const PixelRows& p) : data(p.data), width(p.width), height(p.height), stride(p.stride) {}
    const std::uint32_t* row(int y) const { return data + y * stride; }
};

constexpr std::uint32_t OpaqueAlpha = 0xff000000u;
constexpr std::uint32_t OpaqueBlack = 0xff000000u;

} // namespace voxmira
