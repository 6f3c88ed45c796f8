#pragma once
#include "common/Backend.h"
#include "magnifier/ScreenGrabber.h"
#include "magnifier/ZoomSurface.h"

#include <memory>
#include <string>

namespace voxmira {

// The screen of an X11 display, through a connection of its own. Areas are copied with MIT-SHM
// into one shared-memory image that is made again only when the area's size changes; where the
// extension is missing or refused (a remote display), with plain XGetImage. The server's damage
// reports, where it has them, tell when an area need not be copied again. Use from one thread.
class ScreenGrabberX11 : public ScreenGrabber {
public:
    enum class Transfer { Automatic, PlainGetImage };

    // An empty name means $DISPLAY. Throws std::runtime_error when the display cannot be opened.
    explicit ScreenGrabberX11(const std::string& displayName = {}, Transfer transfer = Transfer::Automatic);
    ~ScreenGrabberX11() override;
    ScreenGrabberX11(const ScreenGrabberX11&) = delete;
    ScreenGrabberX11& operator=(const ScreenGrabberX11&) = delete;

    bool usesSharedMemory() const;
    // Whether the server's damage reports let unchanged areas go uncopied (not with PlainGetImage,
    // which stays the simplest path; not where the server lacks them or left drawing out).
    bool watchesDamage() const;

    std::optional<ZoomPoint> pointerPosition() override;
    ZoomSize screenSize() override;
    ZoomSize virtualScreenSize() override;
    std::optional<ConstPixelRows> grab(const ZoomRect& area) override;
    bool mayHaveChanged(const ZoomRect& area) override;
    void sendQueued() override;

    // How a surface draws: the server enlarges the screen onto it where it can (X Render), or we
    // enlarge into shared memory and the server copies that.
    enum class Drawing { ServerEnlarges, SharedMemory };
    // A surface for a native window of the same display, on this grabber's connection (so the
    // frame's own round trips tell when the server is done with the last picture, and the
    // server's enlargements count as copies for the damage reports). Null where the window
    // cannot have one. Use it from this grabber's thread and drop it first.
    std::unique_ptr<ZoomSurface> surfaceFor(std::uintptr_t window, Drawing drawing = Drawing::ServerEnlarges);

private:
    std::optional<ConstPixelRows> copy(const ZoomRect& area);

    struct State;
    std::unique_ptr<State> m;
};

} // namespace voxmira
