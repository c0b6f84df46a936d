#pragma once

// Checks that a laid-out panel is legible without painting it: every visible
// control's text, set in the font its look and feel draws it in (the
// program's own typefaces, measured with the fonts' metrics), fits on one line
// in the area it is drawn into, no smaller than the legible floor; no two
// visible controls overlap; every control lies inside its parent.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "look/ButtonTextRules.h"
#include "look/FontHelper.h"
#include "look/QZ_theme.h"
#include "look/TextFit.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace LayoutFit
{
inline juce::String describe (juce::Component& c)
{
    juce::String s = typeid (c).name();
    if (auto* b = dynamic_cast<juce::Button*> (&c)) s << " '" << b->getButtonText() << "'";
    if (auto* l = dynamic_cast<juce::Label*> (&c)) s << " '" << l->getText() << "'";
    if (auto* x = dynamic_cast<juce::ComboBox*> (&c)) s << " '" << x->getText() << "'";
    if (c.getComponentID().isNotEmpty()) s << " #" << c.getComponentID();
    return s << " at " << c.getBounds().toString();
}

struct Checker
{
    juce::StringArray problems;
    juce::String context;                        // prefixed to each problem
    std::set<juce::Component*> neverPlaced;      // built, added, but given no place by design

    // each problem once, with the first place it was seen
    void fail (const juce::String& what)
    {
        if (seen.insert (what).second && problems.size() < 200)
            problems.add (context + ": " + what);
    }
    std::set<juce::String> seen;

    // one line of text in a font within a width and height
    void line (const juce::String& what, const juce::Font& font, const juce::String& text, float width, float height)
    {
        if (text.isEmpty())
            return;
        if (font.getHeight() < TextFit::legibleFloor - 0.01f)
            fail (what + ": '" + text + "' set at " + juce::String (font.getHeight(), 2) + " px");
        const float w = textWidth (font, text);
        if (w > width + 0.01f)
            fail (what + ": '" + text + "' needs " + juce::String (w, 1) + " px, has " + juce::String (width, 1));
        if (font.getHeight() > height + 1.0f)
            fail (what + ": '" + text + "' " + juce::String (font.getHeight(), 1) + " px high in " + juce::String (height, 1));
    }

    // a text set by the theme in one or two lines: whole, each line within
    // the width, the lines within the height, no smaller than the floor
    void lines (const juce::String& what, const TextFit::Lines& set, const juce::String& text, float width, float height)
    {
        if (text.isEmpty())
            return;
        const auto n = set.lines.size();
        if (n == 1)
        {
            line (what, set.font, set.lines[0], width, height);
            if (set.lines[0] != text)
                fail (what + ": '" + text + "' shown as '" + set.lines[0] + "'");
            return;
        }
        if (n != 2 || set.lines.joinIntoString ("").removeCharacters (" ") != text.removeCharacters (" "))
        {
            fail (what + ": '" + text + "' not shown whole: '" + set.lines.joinIntoString ("|") + "'");
            return;
        }
        if (set.font.getHeight() < TextFit::legibleFloor - 0.01f)
            fail (what + ": '" + text + "' set at " + juce::String (set.font.getHeight(), 2) + " px on two lines");
        for (const auto& l : set.lines)
            if (textWidth (set.font, l) > width + 0.01f)
                fail (what + ": '" + l + "' (of '" + text + "') needs " + juce::String (textWidth (set.font, l), 1) + " px, has "
                      + juce::String (width, 1));
        if (2.0f * set.font.getHeight() > height + 1.0f)
            fail (what + ": two lines of '" + text + "' " + juce::String (2.0f * set.font.getHeight(), 1) + " px high in "
                  + juce::String (height, 1));
    }

    // a label with the given text, as its look and feel draws it; the lines
    // the theme sets it in (none for a paragraph's label)
    TextFit::Lines label (juce::Label& l, const juce::String& text, const juce::String& what)
    {
        const auto old = l.getText();
        if (text != old)
            l.setText (text, juce::dontSendNotification);
        auto& lf = l.getLookAndFeel();
        const auto area = lf.getLabelBorderSize (l).subtractedFrom (l.getLocalBounds()).toFloat();
        auto* theme = dynamic_cast<QZ_theme*> (&lf);
        TextFit::Lines set;
        if (theme != nullptr && theme->textFitsItsLabel (l))
            lines (what, set = theme->labelTextLines (l), text, area.getWidth(), area.getHeight());
        else
            line (what, l.getFont(), text, area.getWidth(), area.getHeight());   // a paragraph's label: one line at its font
        if (text != old)
            l.setText (old, juce::dontSendNotification);
        return set;
    }

    void button (juce::TextButton& b)
    {
        const auto what = describe (b);
        const auto text = b.getButtonText();
        if (text.isEmpty())
            return;
        auto* theme = dynamic_cast<QZ_theme*> (&b.getLookAndFeel());
        if (theme == nullptr)
            return;

        const auto font = theme->getTextButtonFont (b, b.getHeight());
        if (theme->buttonFontStyle != 0)
        {
            // an icon glyph: it must fit the button
            if (textWidth (font, text) > (float) b.getWidth() || font.getHeight() > (float) b.getHeight() + 1.0f)
                fail (what + ": its icon does not fit");
            return;
        }

        const auto drawing = buttonTextDrawingFor (b.getComponentID());
        switch (drawing.kind)
        {
            case ButtonTextDrawing::Kind::iconLine:
                line (what, theme->iconLineTextFont (b), text, theme->iconLineTextRoom (b), (float) b.getHeight());
                break;
            case ButtonTextDrawing::Kind::centredText:
                line (what, makeFont (font, 18.0f), text, (float) b.getWidth(), (float) b.getHeight());
                break;
            case ButtonTextDrawing::Kind::plainText:
            {
                const auto area = theme->buttonTextArea (b, b.getHeight());
                lines (what, theme->buttonTextLines (b, b.getHeight()), text, area.getWidth(), area.getHeight());
                break;
            }
        }
    }

    static juce::Label* innerLabel (juce::Component& c)
    {
        for (auto* child : c.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
                return l;
        return nullptr;
    }

    // whether these texts were already checked in this label at this size
    // (most controls stay as they are from one algorithm pair to the next)
    static juce::String keyOf (juce::Label& l, const juce::StringArray& texts)
    {
        return juce::String::toHexString ((juce::pointer_sized_int) &l) + l.getBounds().toString()
             + juce::String (l.getFont().getHeight()) + texts.joinIntoString ("|");
    }
    bool checkedBefore (juce::Label& l, const juce::StringArray& texts)
    {
        return ! checked.insert (keyOf (l, texts)).second;
    }
    std::set<juce::String> checked;

    // every item of a choice box, as its text label shows it, clear of the arrow
    void comboBox (juce::ComboBox& box)
    {
        auto* l = innerLabel (box);
        if (l == nullptr)
            return;
        if (l->getRight() > box.getWidth() - 12)
            fail (describe (box) + ": its text runs under the arrow");
        if (auto* theme = dynamic_cast<QZ_theme*> (&box.getLookAndFeel()))
        {
            const float textRight = (float) (l->getRight() - theme->getLabelBorderSize (*l).getRight());
            const float room = QZ_theme::comboBoxArrowInk (box.getWidth(), box.getHeight()).getX() - textRight;
            if (room < QZ_theme::comboBoxTextToArrow - 0.01f)
                fail (describe (box) + ": its text may end " + juce::String (room, 1) + " px from the arrow");
        }
        juce::StringArray items;
        for (int i = 0; i < box.getNumItems(); ++i)
            items.add (box.getItemText (i));
        const auto key = keyOf (*l, items);
        choiceShown[l] = key;
        if (checkedBefore (*l, items))
            return;
        auto& tallest = tallestChoice[key];
        for (const auto& item : items)
        {
            const auto set = label (*l, item, describe (box));
            if (set.fits && set.lines.size() * set.font.getHeight() > tallest.lines.size() * tallest.font.getHeight())
                tallest = set;
        }
    }

    // the tallest text of a choice box's label with its items, and which
    // items each label was last checked with
    std::map<juce::String, TextFit::Lines> tallestChoice;
    std::map<juce::Label*, juce::String> choiceShown;

    // the slider's text box for each of the values
    void slider (juce::Slider& s, const std::vector<int>& values)
    {
        auto* l = innerLabel (s);
        if (l == nullptr || ! l->isVisible())
            return;
        juce::StringArray texts;
        for (int v : values)
            texts.add (s.getTextFromValue (v));
        if (checkedBefore (*l, texts))
            return;
        for (const auto& text : texts)
            label (*l, text, describe (s));
    }

    static std::vector<int> wholeRange (juce::Slider& s)
    {
        std::vector<int> values;
        for (int v = (int) s.getMinimum(); v <= (int) s.getMaximum(); ++v)
            values.push_back (v);
        return values;
    }

    static bool shown (juce::Component& c)
    {
        return c.isVisible() && ! c.getBounds().isEmpty();
    }

    // the visible children of a panel: inside it, apart from one another
    // (except where overlapAllowed says so), and legible
    void children (juce::Component& parent, const std::function<bool (juce::Component&, juce::Component&)>& overlapAllowed = {})
    {
        std::vector<juce::Component*> placed;
        for (auto* c : parent.getChildren())
        {
            if (! c->isVisible() || neverPlaced.count (c) > 0 || dynamic_cast<juce::BubbleComponent*> (c) != nullptr)
                continue;
            if (c->getBounds().isEmpty())
            {
                fail (describe (*c) + ": visible with no room");
                continue;
            }
            placed.push_back (c);
            if (! parent.getLocalBounds().contains (c->getBounds()))
                fail (describe (*c) + ": runs past its panel " + parent.getLocalBounds().toString());
            contentOf (*c);
        }

        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j)
                if (placed[i]->getBounds().intersects (placed[j]->getBounds())
                    && ! (overlapAllowed && (overlapAllowed (*placed[i], *placed[j]) || overlapAllowed (*placed[j], *placed[i]))))
                    fail (describe (*placed[i]) + " overlaps " + describe (*placed[j]));

        twoLineGaps (placed);
    }

    // A text on two lines keeps this gap from the texts above and below it, so
    // that two-line texts of neighbouring rows do not read as one block.
    static constexpr float twoLineGap = 4.0f;

    struct TextBlock
    {
        juce::Component* owner = nullptr;
        juce::Rectangle<float> ink;   // in the parent
        int lines = 0;
    };

    // where a control's text lies in its parent, as its theme sets it (its
    // tallest item for a choice box); none for a text the theme does not fit
    TextBlock blockOf (juce::Component& c)
    {
        const auto at = c.getPosition().toFloat();
        if (auto* b = dynamic_cast<juce::TextButton*> (&c))
        {
            auto* theme = dynamic_cast<QZ_theme*> (&b->getLookAndFeel());
            if (theme == nullptr || b->getButtonText().isEmpty() || ! theme->textFitsItsButton (*b))
                return {};
            const auto set = theme->buttonTextLines (*b, b->getHeight());
            if (! set.fits)
                return {};
            const auto area = theme->buttonTextArea (*b, b->getHeight());
            return { &c, TextFit::block (set, area, juce::Justification::centred) + at, set.lines.size() };
        }
        auto labelBlock = [this] (juce::Label& l, const TextFit::Lines& set, juce::Point<float> offset) -> TextBlock
        {
            if (! set.fits || set.lines.isEmpty())
                return {};
            const auto area = l.getLookAndFeel().getLabelBorderSize (l).subtractedFrom (l.getLocalBounds()).toFloat();
            return { nullptr, TextFit::block (set, area, l.getJustificationType()) + offset, set.lines.size() };
        };
        TextBlock block;
        if (auto* x = dynamic_cast<juce::ComboBox*> (&c))
        {
            if (auto* l = innerLabel (*x); l != nullptr && choiceShown.count (l) > 0)
                block = labelBlock (*l, tallestChoice[choiceShown[l]], at + l->getPosition().toFloat());
        }
        else if (auto* l = dynamic_cast<juce::Label*> (&c))
        {
            auto* theme = dynamic_cast<QZ_theme*> (&l->getLookAndFeel());
            if (theme != nullptr && l->getText().isNotEmpty() && theme->textFitsItsLabel (*l))
                block = labelBlock (*l, theme->labelTextLines (*l), at);
        }
        block.owner = block.lines > 0 ? &c : nullptr;
        return block;
    }

    void twoLineGaps (const std::vector<juce::Component*>& placed)
    {
        std::vector<TextBlock> blocks;
        for (auto* c : placed)
            if (auto b = blockOf (*c); b.owner != nullptr)
                blocks.push_back (b);
        for (const auto& a : blocks)
            for (const auto& b : blocks)
            {
                if (&a == &b || a.lines < 2 || b.ink.getX() >= a.ink.getRight() || a.ink.getX() >= b.ink.getRight())
                    continue;
                const float gap = juce::jmax (b.ink.getY() - a.ink.getBottom(), a.ink.getY() - b.ink.getBottom());
                if (gap < twoLineGap - 0.01f)
                    fail (describe (*a.owner) + ": its two lines are " + juce::String (gap, 1) + " px from the text of " + describe (*b.owner));
            }
    }

    // The texts of these buttons (a column) are set in one size.
    void oneSize (const juce::String& what, const std::vector<juce::TextButton*>& column)
    {
        juce::StringArray sizes;
        float first = 0.0f;
        bool differ = false;
        for (auto* b : column)
        {
            auto* theme = dynamic_cast<QZ_theme*> (&b->getLookAndFeel());
            if (theme == nullptr || ! b->isVisible() || b->getButtonText().isEmpty() || ! theme->textFitsItsButton (*b))
                continue;
            const float h = theme->buttonTextLines (*b, b->getHeight()).font.getHeight();
            differ = differ || (first > 0.0f && std::abs (h - first) > 0.01f);
            first = first > 0.0f ? first : h;
            sizes.add ("'" + b->getButtonText() + "' " + juce::String (h, 2));
        }
        if (differ)
            fail (what + ": texts in several sizes: " + sizes.joinIntoString (", "));
    }

    void contentOf (juce::Component& c)
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (&c))
            button (*b);
        else if (auto* x = dynamic_cast<juce::ComboBox*> (&c))
            comboBox (*x);
        else if (auto* s = dynamic_cast<juce::Slider*> (&c))
        {
            const auto* l = innerLabel (*s);
            // a value box of fixed texts is checked over its whole range
            if (l != nullptr && s->getMaximum() - s->getMinimum() <= 300.0)
                slider (*s, wholeRange (*s));
        }
        else if (auto* l = dynamic_cast<juce::Label*> (&c))
            label (*l, l->getText(), describe (*l));
    }

    // a text painted by its panel: legible in its area and clear of the children
    void painted (juce::Component& parent, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                  juce::Justification justification)
    {
        const auto what = "caption '" + text + "'";
        if (area.isEmpty())
        {
            fail (what + ": drawn into an empty area");
            return;
        }
        line (what, font, text, area.getWidth(), area.getHeight());

        // where the text actually lies
        const float w = juce::jmin (textWidth (font, text), area.getWidth());
        const float h = juce::jmin (font.getHeight(), area.getHeight());
        const auto ink = justification.appliedToRectangle (juce::Rectangle<float> (w, h), area);
        for (auto* c : parent.getChildren())
            if (shown (*c) && neverPlaced.count (c) == 0 && c->getBounds().toFloat().intersects (ink.reduced (0.5f)))
                fail (what + " lies under " + describe (*c));
        if (! parent.getLocalBounds().toFloat().contains (ink))
            fail (what + ": runs past its panel");
    }
};
} // namespace LayoutFit
