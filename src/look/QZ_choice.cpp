/*
 * A framework combo box, constructed with no items of its own.
 */
#include "look/QZ_choice.h"

QZ_choice::QZ_choice()
    : juce::ComboBox (juce::String())
{
}
