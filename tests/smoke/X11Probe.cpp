// A small X client for the smoke test, standing where a user and a window manager would:
//
//   corvelle-x11-probe wait TITLE SECONDS   waits until a window with that title is on screen
//   corvelle-x11-probe shot FILE.png [TITLE] photographs the screen (or just that window)
//   corvelle-x11-probe viewport FILE.png [WIDTH]  finds the viewport on a photograph
//   corvelle-x11-probe close TITLE           asks the window to close, as a close button does
//   corvelle-x11-probe icon TITLE FILE.png... the window offers each picture as its icon
//                                            (_NET_WM_ICON), pixel for pixel
//   corvelle-x11-probe minimize TITLE        minimises the window: asks the window manager, as
//                                            its button does, or does what one would
//   corvelle-x11-probe unmap TITLE           takes the window off the screen, as another client
//                                            may, behind its program's back
//   corvelle-x11-probe activate TITLE        asks the window manager to activate the window, as
//                                            a taskbar does
//   corvelle-x11-probe active TITLE SECONDS  waits until that window is the active one (the
//                                            window manager's, or else the one with the focus)
//   corvelle-x11-probe gone TITLE SECONDS    waits until no window with that title is on screen
//
// Each exits with 0 on success and 1 with one line on standard error otherwise.

// Qt first: the X headers define macros (Status, None, ...) that Qt's headers use as names.
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

int Fail(const std::string& message)
{
    std::fprintf(stderr, "corvelle-x11-probe: %s\n", message.c_str());
    return 1;
}

// The viewable window (or with shownOnly false, any window) with exactly that title,
// searched depth first from the root.
Window FindWindow(Display* display, Window window, const char* title, bool shownOnly = true)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && (!shownOnly || attributes.map_state == IsViewable)) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            const bool match = std::strcmp(name, title) == 0;
            XFree(name);
            if (match)
                return window;
        }
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        found = FindWindow(display, children[i], title, shownOnly);
    if (children)
        XFree(children);
    return found;
}

int Wait(Display* display, const char* title, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (FindWindow(display, DefaultRootWindow(display), title))
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Fail(std::string("no window titled \"") + title + "\" appeared");
}

int Shift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int Shot(Display* display, const char* file, const char* title)
{
    Window window = DefaultRootWindow(display);
    if (title && !(window = FindWindow(display, window, title)))
        return Fail(std::string("no window titled \"") + title + "\"");
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
        AllPlanes, ZPixmap);
    if (!image)
        return Fail("cannot read the screen");
    const int r = Shift(image->red_mask), g = Shift(image->green_mask), b = Shift(image->blue_mask);
    QImage out(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            out.setPixel(x, y, qRgb(int((p & image->red_mask) >> r), int((p & image->green_mask) >> g),
                int((p & image->blue_mask) >> b)));
        }
    XDestroyImage(image);
    if (!out.save(QString::fromLocal8Bit(file), "PNG"))
        return Fail(std::string("cannot write ") + file);
    return 0;
}

// The viewport: the zero axis is the row with the most pure blue on the screen; around it, a
// region as wide as the blue of that row and 170 rows high must be mostly black, with the
// blue bars and the lime sine in it. With a width, the axis must span that many columns (the
// viewport's width in the photograph's pixels), less at most two that a trace covers.
int Viewport(const char* file, int width)
{
    const QImage image = QImage(QString::fromLocal8Bit(file)).convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return Fail(std::string("cannot read ") + file);
    const QRgb black = qRgb(0, 0, 0), blue = qRgb(0, 0, 255), lime = qRgb(0, 255, 0);

    int axis = -1, most = 0;
    for (int y = 0; y < image.height(); ++y) {
        int n = 0;
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == blue;
        if (n > most) {
            most = n;
            axis = y;
        }
    }
    if (most < 400)
        return Fail("no blue axis of 400 pixels or more");
    int left = image.width(), right = -1;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, axis) == blue) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    const int top = std::max(0, axis - 85), bottom = std::min(image.height(), axis + 86);
    long blacks = 0, blues = 0, limes = 0, all = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const QRgb p = image.pixel(x, y);
            blacks += p == black;
            blues += p == blue;
            limes += p == lime;
            ++all;
        }
    std::printf("viewport: axis at row %d, columns %d to %d; black %.0f%%, blue %.0f%%, lime %.1f%%\n", axis, left,
        right, 100.0 * blacks / all, 100.0 * blues / all, 100.0 * limes / all);
    if (blacks * 10 < all * 4 || blues * 20 < all || limes * 200 < all)
        return Fail("the region around the axis is not a black viewport with lime and blue in it");
    if (width > 0 && (right - left + 1 > width || right - left + 1 < width - 2))
        return Fail("the viewport is " + std::to_string(right - left + 1) + " pixels wide, not " + std::to_string(width));
    return 0;
}

int Close(Display* display, const char* title)
{
    const Window window = FindWindow(display, DefaultRootWindow(display), title);
    if (!window)
        return Fail(std::string("no window titled \"") + title + "\"");
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return 0;
}

// Every picture must be among the window's icons at its own size, with the same pixels
// (the property holds non-premultiplied ARGB; where a pixel is fully transparent, its
// colour does not matter).
int Icon(Display* display, const char* title, char** files, int count)
{
    const Window window = FindWindow(display, DefaultRootWindow(display), title);
    if (!window)
        return Fail(std::string("no window titled \"") + title + "\"");
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 24, False,
            XA_CARDINAL, &type, &format, &items, &after, &data)
            != Success
        || !data || format != 32) {
        if (data)
            XFree(data);
        return Fail("the window has no icon");
    }
    // Format 32 items are longs, whatever the size of a long.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    int status = 0;
    for (int f = 0; f < count && status == 0; ++f) {
        const QImage want = QImage(QString::fromLocal8Bit(files[f])).convertToFormat(QImage::Format_ARGB32);
        if (want.isNull()) {
            status = Fail(std::string("cannot read ") + files[f]);
            break;
        }
        bool found = false;
        std::string sizes;
        for (unsigned long at = 0; at + 2 <= items && !found;) {
            const unsigned long w = values[at], h = values[at + 1];
            sizes += " " + std::to_string(w) + "x" + std::to_string(h);
            if (w * h > items - at - 2)
                break;
            if (int(w) == want.width() && int(h) == want.height()) {
                found = true;
                for (int y = 0; y < want.height() && status == 0; ++y)
                    for (int x = 0; x < want.width(); ++x) {
                        const QRgb expected = want.pixel(x, y);
                        const QRgb got = QRgb(values[at + 2 + unsigned(y) * w + unsigned(x)] & 0xFFFFFFFF);
                        if (qAlpha(expected) != qAlpha(got) || (qAlpha(expected) != 0 && expected != got)) {
                            char where[160];
                            std::snprintf(where, sizeof where, "icon %dx%d at (%d, %d): %08X, expected %08X",
                                want.width(), want.height(), x, y, unsigned(got), unsigned(expected));
                            status = Fail(where);
                            break;
                        }
                    }
            }
            at += 2 + w * h;
        }
        if (!found && status == 0)
            status = Fail(std::string("no icon of the size of ") + files[f] + " among" + sizes);
    }
    XFree(data);
    return status;
}

// Whether a window manager runs: it names its check window on the root (EWMH).
bool WindowManagerRuns(Display* display)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool runs = XGetWindowProperty(display, DefaultRootWindow(display),
                          XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False, XA_WINDOW, &type,
                          &format, &items, &after, &data)
            == Success
        && data && items == 1;
    if (data)
        XFree(data);
    return runs;
}

// A message to the window manager about the window, sent to the root as EWMH and ICCCM say.
void SendToRoot(Display* display, Window window, const char* message, long first, long second = 0)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
        &event);
    XFlush(display);
}

// The user minimises a window (ICCCM 4.1.4): a window manager is asked with WM_CHANGE_STATE;
// without one, the probe does what one would: it unmaps the window and sets its WM_STATE to
// IconicState.
int Minimize(Display* display, const char* title)
{
    const Window window = FindWindow(display, DefaultRootWindow(display), title);
    if (!window)
        return Fail(std::string("no window titled \"") + title + "\"");
    if (WindowManagerRuns(display)) {
        SendToRoot(display, window, "WM_CHANGE_STATE", IconicState);
        return 0;
    }
    XUnmapWindow(display, window);
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const long state[2] = {IconicState, 0};
    XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(state), 2);
    XFlush(display);
    return 0;
}

int Unmap(Display* display, const char* title)
{
    const Window window = FindWindow(display, DefaultRootWindow(display), title);
    if (!window)
        return Fail(std::string("no window titled \"") + title + "\"");
    XUnmapWindow(display, window);
    XFlush(display);
    return 0;
}

// _NET_ACTIVE_WINDOW from a pager or taskbar (source 2), which a window manager obeys; the
// window may be minimised.
int Activate(Display* display, const char* title)
{
    const Window window = FindWindow(display, DefaultRootWindow(display), title, false);
    if (!window)
        return Fail(std::string("no window titled \"") + title + "\"");
    if (!WindowManagerRuns(display))
        return Fail("no window manager runs to activate the window");
    SendToRoot(display, window, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    return 0;
}

// The window that is active now: the window manager's _NET_ACTIVE_WINDOW, or without one the
// window with the focus.
Window ActiveWindow(Display* display)
{
    if (!WindowManagerRuns(display)) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus;
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    Window active = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0,
            1, False, XA_WINDOW, &type, &format, &items, &after, &data)
            == Success
        && data && items == 1)
        active = Window(*reinterpret_cast<const unsigned long*>(data));
    if (data)
        XFree(data);
    return active;
}

int Active(Display* display, const char* title, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Window active = 0;
    do {
        const Window window = FindWindow(display, DefaultRootWindow(display), title);
        active = ActiveWindow(display);
        if (window && active == window)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    char name[40];
    std::snprintf(name, sizeof name, "0x%lx", static_cast<unsigned long>(active));
    return Fail(std::string("the window titled \"") + title + "\" is not the active one (" + name + " is)");
}

int Gone(Display* display, const char* title, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (!FindWindow(display, DefaultRootWindow(display), title))
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Fail(std::string("the window titled \"") + title + "\" is still on screen");
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "viewport" && argc == 3)
        return Viewport(argv[2], 0);
    if (command == "viewport" && argc == 4)
        return Viewport(argv[2], std::atoi(argv[3]));

    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return Fail("cannot open the display");
    int status = 2;
    if (command == "wait" && argc == 4)
        status = Wait(display, argv[2], std::atof(argv[3]));
    else if (command == "shot" && (argc == 3 || argc == 4))
        status = Shot(display, argv[2], argc == 4 ? argv[3] : nullptr);
    else if (command == "close" && argc == 3)
        status = Close(display, argv[2]);
    else if (command == "icon" && argc >= 4)
        status = Icon(display, argv[2], argv + 3, argc - 3);
    else if (command == "minimize" && argc == 3)
        status = Minimize(display, argv[2]);
    else if (command == "unmap" && argc == 3)
        status = Unmap(display, argv[2]);
    else if (command == "activate" && argc == 3)
        status = Activate(display, argv[2]);
    else if (command == "active" && argc == 4)
        status = Active(display, argv[2], std::atof(argv[3]));
    else if (command == "gone" && argc == 4)
        status = Gone(display, argv[2], std::atof(argv[3]));
    else
        std::fprintf(stderr, "usage: corvelle-x11-probe wait TITLE SECONDS | shot FILE [TITLE] | viewport FILE [WIDTH] | "
                             "close TITLE | icon TITLE FILE... | minimize TITLE | unmap TITLE | activate TITLE | "
                             "active TITLE SECONDS | gone TITLE SECONDS\n");
    XCloseDisplay(display);
    return status;
}
