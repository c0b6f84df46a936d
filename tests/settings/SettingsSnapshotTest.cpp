// Pictures of the settings pages and the MIDI map panel in their dialogs, written
// to snapshots/ beside the test executable for a person to look at.
#include <gtest/gtest.h>

#include "editor/SnapshotFile.h"
#include "look/QZ_choice.h"
#include "look/QZ_theme.h"
#include "settings/GlobalSettings_t.h"
#include "settings/QZ_globalSettings.h"
#include "settings/QZ_midiPanel.h"

namespace
{
juce::Image inDialog (const juce::String& title, juce::Component& panel, QZ_theme& theme)
{
    juce::AlertWindow window (title, {}, juce::MessageBoxIconType::NoIcon);
    window.setLookAndFeel (&theme);
    window.addCustomComponent (&panel);
    auto image = window.createComponentSnapshot (window.getLocalBounds());
    window.removeCustomComponent (0);
    window.setLookAndFeel (nullptr);
    return image;
}

// Whether any pixel inside the area differs from the one at its top-left corner.
bool drawsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto base = image.getPixelAt (area.getX(), area.getY());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != base)
                return true;
    return false;
}
} // namespace

TEST (SettingsSnapshots, FourSettingsPagesAndTheMidiPanel)
{
    QZ_theme windowTheme (7);
    Parameters_t record {};
    QZ_globalSettings settings (record);
    settings.setSize (480, 550);
    settings.resetToDefault();

    for (int page = 1; page <= 4; ++page)
    {
        settings.showPage (page);
        auto image = inDialog ("Global Settings", settings, windowTheme);
        writeSnapshot (image, "global-settings-page" + juce::String (page) + ".png");
    }

    // the looper theme draws its fixed functions in the AUX rows
    settings.showPage (3);
    const auto panelOnly = [&] { return settings.createComponentSnapshot (settings.getLocalBounds()); };
    const juce::Rectangle<int> tipCell (170, 68 + 38 + 5, 300, 28);
    settings.getChoice (GlobalSettings_t::themeControl)->setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_TRUE (drawsIn (panelOnly(), tipCell));
    writeSnapshot (inDialog ("Global Settings", settings, windowTheme), "global-settings-page3-looper.png");

    QZ_midiPanel midi;
    midi.setSize (700, 550);
    for (int page : { 0, 2, 6 })
    {
        midi.showPage (page);
        writeSnapshot (inDialog ("MIDI CC Number Mapping", midi, windowTheme), "midi-map-page" + juce::String (page + 1) + ".png");
    }

    // the footnote only on the last page
    const juce::Rectangle<int> footnote (0, 55 + 22 * 19, 700, 22);
    EXPECT_TRUE (drawsIn (midi.createComponentSnapshot (midi.getLocalBounds()), footnote));
    midi.showPage (5);
    EXPECT_FALSE (drawsIn (midi.createComponentSnapshot (midi.getLocalBounds()), footnote));
}
