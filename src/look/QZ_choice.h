#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's drop-down choice; its owner fills the items. Panels tell these
// boxes apart from their other children by their type.
class QZ_choice : public juce::ComboBox
{
public:
    QZ_choice();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_choice)
};
