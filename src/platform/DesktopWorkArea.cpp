/*
 * Works out which part of each display is free of desktop panels and stores it in the framework's
 * display list. apply() gathers the screen size and either the published work area or the panels'
 * strips under the display lock, then has forDisplay() do the arithmetic in screen pixels for each
 * display and converts the result back to logical pixels. refresh() rebuilds the list first, and
 * around() just reads what was stored last, so its answer is as fresh as the latest apply().
 */
#include "platform/DesktopWorkArea.h"

#include "platform/FrameworkX11.h"

#include <algorithm>

// The strip ends are inclusive, hence the minus one: a 1920 x 1080 screen gives 0..1079 for left
// and right and 0..1919 for top and bottom. An empty screen gives an end of -1, which forDisplay()
// rejects as lying before the start.
DesktopWorkArea::Strut DesktopWorkArea::wholeEdges (long left, long right, long top, long bottom, juce::Rectangle<int> screen)
{
    const long w = screen.getWidth() - 1, h = screen.getHeight() - 1;
    return { left, right, top, bottom, 0, h, 0, h, 0, w, 0, w };
}

juce::Rectangle<int> DesktopWorkArea::forDisplay (juce::Rectangle<int> display, juce::Rectangle<int> screen,
                                                  std::optional<juce::Rectangle<int>> published, const std::vector<Strut>& struts)
{
    // a display the screen no longer covers whole (the screen cut while the
    // framework still reports the display's old mode): the part on the screen
    juce::Rectangle<int> area = screen.isEmpty() || ! screen.intersects (display) ? display : display.getIntersection (screen);
    if (published && ! published->isEmpty())
    {
        // The published rectangle covers the whole desktop, not one display, so each display takes
        // its share. No overlap leaves an empty area, which the half-size test at the end turns
        // back into the whole display.
        area = area.getIntersection (*published);
    }
    else
    {
        for (const auto& s : struts)
        {
            // a strip counts on the displays it lies along
            auto cut = [&] (long size, long from, long to, bool vertical) {
                // Range excludes its end, so the inclusive strip end gets one added. A top strip
                // 0..1919 becomes 0..1920 and so misses a second display that starts at x = 1920.
                const auto span = vertical ? juce::Range<long> (display.getY(), display.getBottom())
                                           : juce::Range<long> (display.getX(), display.getRight());
                return size > 0 && to >= from && span.intersects ({ from, to + 1 });
            };
            // Each reservation is tried on a copy, so a rejected one leaves the cuts accepted
            // before it untouched.
            auto a = area;
            if (cut (s[0], s[4], s[5], true))
                a.setLeft (std::max (a.getX(), (int) (screen.getX() + s[0])));
            // Strip sizes count from the screen's edge, not the display's: on a 1080 high screen a
            // bottom strip of 40 ends the area at 1040, and a display that ends at 800 loses
            // nothing. Taking the min or max means a cut can shrink the area but not grow it.
            if (cut (s[1], s[6], s[7], true))
                a.setRight (std::min (a.getRight(), (int) (screen.getRight() - s[1])));
            if (cut (s[2], s[8], s[9], false))
                a.setTop (std::max (a.getY(), (int) (screen.getY() + s[2])));
            if (cut (s[3], s[10], s[11], false))
                a.setBottom (std::min (a.getBottom(), (int) (screen.getBottom() - s[3])));
            // Exactly half still passes: a 1080 high display accepts a cut to 540 but not to 539.
            // The test sees all cuts so far together, so the order of the strips can matter.
            if (a.getWidth() * 2 >= display.getWidth() && a.getHeight() * 2 >= display.getHeight())
                area = a;
        }
    }
    if (area.getWidth() * 2 < display.getWidth() || area.getHeight() * 2 < display.getHeight())
        return display;
    return area;
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
// A CARDINAL property of 32-bit items (longs on the client side), at most `most` of them.
std::vector<long> cardinals (::Display* display, ::Window window, const char* name, long most)
{
    auto* x = juce::X11Symbols::getInstance();
    // True asks for an existing atom only; a name no client has registered gives None and so an
    // empty result.
    const auto atom = x->xInternAtom (display, name, True);
    std::vector<long> values;
    if (atom == None)
        return values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (x->xGetWindowProperty (display, window, atom, 0, most, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success
        && type == XA_CARDINAL && format == 32 && data != nullptr)
    {
        // Xlib hands out 32-bit items as an array of long, even where long has 64 bits, so the
        // data must not be read as 32-bit integers.
        const auto* items = reinterpret_cast<const long*> (data);
        values.assign (items, items + count);
    }
    // The data can be allocated even when the type or format was refused, so it is freed outside
    // the test.
    if (data != nullptr)
        x->xFree (data);
    return values;
}
} // namespace
#endif

void DesktopWorkArea::apply()
{
#if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();

    std::optional<juce::Rectangle<int>> published;
    std::vector<Strut> struts;
    juce::Rectangle<int> screen;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto root = x->xDefaultRootWindow (display);
        // the screen's size as the server has it now (it may have changed since the connection opened)
        ::Window rootBack = 0;
        int rootX = 0, rootY = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        // Zero means the call failed; the fallback is the size the connection remembers.
        if (x->xGetGeometry (display, root, &rootBack, &rootX, &rootY, &width, &height, &border, &depth) != 0)
            screen = { (int) width, (int) height };
        else
            screen = { x->xDisplayWidth (display, x->xDefaultScreen (display)), x->xDisplayHeight (display, x->xDefaultScreen (display)) };

        // the manager's work area of the current desktop
        const auto work = cardinals (display, root, "_NET_WORKAREA", 4 * 64);
        if (work.size() >= 4)
        {
            const auto current = cardinals (display, root, "_NET_CURRENT_DESKTOP", 1);
            const size_t desktop = current.empty() ? 0 : (size_t) std::max (0L, current[0]);
            // Each desktop has four values: desktop 2 needs items 8 to 11. If the list is too
            // short for that, the first desktop's rectangle is used.
            const size_t at = (desktop * 4 + 3 < work.size()) ? desktop * 4 : 0;
            published = juce::Rectangle<int> ((int) work[at], (int) work[at + 1], (int) work[at + 2], (int) work[at + 3]);
        }
        else
        {
            // no manager: the panels' own reservations, on the mapped top-level windows
            ::Window rootBack = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (x->xQueryTree (display, root, &rootBack, &parent, &children, &count) != 0 && children != nullptr)
            {
                for (unsigned int i = 0; i < count; ++i)
                {
                    XWindowAttributes attributes {};
                    // A panel that is not on view reserves nothing, and a window whose attributes
                    // cannot be read is skipped.
                    if (x->xGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                        continue;
                    // The partial form is preferred because it tells where a strip starts and
                    // ends; the plain one is read only when twelve values are not there.
                    auto partial = cardinals (display, children[i], "_NET_WM_STRUT_PARTIAL", 12);
                    if (partial.size() == 12)
                    {
                        Strut s {};
                        std::copy (partial.begin(), partial.end(), s.begin());
                        struts.push_back (s);
                        continue;
                    }
                    const auto plain = cardinals (display, children[i], "_NET_WM_STRUT", 4);
                    if (plain.size() == 4)
                        struts.push_back (wholeEdges (plain[0], plain[1], plain[2], plain[3], screen));
                }
                x->xFree (children);
            }
        }
    }

    // The list is handed out as const, but the user areas have to be overwritten in place.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    for (auto& d : displays.displays)
    {
        // the framework's logical pixels against the screen's
        const auto scale = d.scale > 0.0 ? d.scale : 1.0;
        // Rounds outwards: an edge at 1040 with scale 1.5 lies at 693.33 and becomes 694. The
        // intersection with totalArea below keeps that from reaching past the display.
        auto toLogical = [scale] (juce::Rectangle<int> r) { return (r.toDouble() / scale).getSmallestIntegerContainer(); };
        auto toScreen = [scale] (juce::Rectangle<int> r) { return (r.toDouble() * scale).toNearestInt(); };
        const auto area = forDisplay (toScreen (d.totalArea), screen, published, struts);
        d.userArea = toLogical (area).getIntersection (d.totalArea);
    }
#endif
}

void DesktopWorkArea::refresh()
{
    // Reading the displays again replaces the user areas written earlier, so apply() has to come
    // second.
    const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).refresh();
    apply();
}

juce::Rectangle<int> DesktopWorkArea::around (juce::Rectangle<int> area)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* d = displays.getDisplayForRect (area);
    if (d == nullptr)
        d = displays.getPrimaryDisplay();
    // With no display at all the caller gets its own rectangle back.
    return d != nullptr ? d->userArea : area;
}
