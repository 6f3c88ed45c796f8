"""The coordinate-encoding pattern of zoom_fixture, and what the magnified view must show.

Kept apart from the program's own code on purpose: the expected picture is computed here from the
rules (capture centred on the pointer, pushed back onto the screen, pixel repetition), not with the
scaling code the program uses.
"""
import subprocess

SCREEN = (1280, 1024)


def decode(r, g, b):
    """Screen (x, y) that a pattern pixel stands for, or None for anything else."""
    if b & 0xE0 != 0x80:
        return None
    return (r | ((b >> 2) & 7) << 8, g | (b & 3) << 8)


class Shot:
    """A screenshot of an area, taken by zoom_fixture grab."""

    def __init__(self, fixture, x, y, w, h):
        data = subprocess.run([fixture, "grab", str(x), str(y), str(w), str(h)], check=True,
                              capture_output=True).stdout
        header_end = 0
        for _ in range(3):
            header_end = data.index(b"\n", header_end) + 1
        self.w, self.h = w, h
        self.pixels = data[header_end:]
        assert len(self.pixels) == w * h * 3, (len(self.pixels), w, h)

    def rgb(self, x, y):
        i = (y * self.w + x) * 3
        return self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]

    def decoded(self, x, y):
        return decode(*self.rgb(x, y))


def expected_view(pointer, view_w, view_h, factor_step, crosshair, screen=SCREEN):
    """Function (x, y) -> expected screen place, or "black" for a crosshair pixel."""
    px, py = pointer
    # Python's round() rounds halves to the even neighbour.
    hx = round(view_w / (4 * factor_step))
    hy = round(view_h / (4 * factor_step))
    left, top, right, bottom = px - hx, py - hy, px + hx, py + hy
    if left < 0:
        left, right = 0, right - left
    if top < 0:
        top, bottom = 0, bottom - top
    if right > screen[0]:
        left, right = left - (right - screen[0]), screen[0]
    if bottom > screen[1]:
        top, bottom = top - (bottom - screen[1]), screen[1]
    sw, sh = right - left, bottom - top
    cx, cy = 2 * factor_step * (px - left), 2 * factor_step * (py - top)
    ax, ay = view_w // 4, view_h // 4

    def at(x, y):
        if crosshair and ((y == cy and cx - ax <= x < cx + ax) or (x == cx and cy - ay <= y < cy + ay)):
            return "black"
        return (left + x * sw // view_w, top + y * sh // view_h)

    return at


def compare_view(shot, ox, oy, view_w, view_h, expected):
    """Number of view pixels that differ from the expectation, and the first few of them."""
    bad, examples = 0, []
    for y in range(view_h):
        for x in range(view_w):
            want = expected(x, y)
            rgb = shot.rgb(ox + x, oy + y)
            ok = rgb == (0, 0, 0) if want == "black" else decode(*rgb) == want
            if not ok:
                bad += 1
                if len(examples) < 5:
                    examples.append(((x, y), rgb, want))
    return bad, examples


def black_pixels(shot, ox, oy, view_w, view_h):
    return sum(1 for y in range(view_h) for x in range(view_w) if shot.rgb(ox + x, oy + y) == (0, 0, 0))
