/*
 * Sets up the OK button and, only while displayMessage is true, rebuilds and draws the message at
 * each paint.
 */
#include "app/QZ_promptBase.h"

#include "look/FontHelper.h"
#include "look/FontRegistry.h"

QZ_promptBase::QZ_promptBase()
{
    okButton = std::make_unique<juce::TextButton> ("OK");
    okButton->setBounds (100, 20, 85, 40);
    addAndMakeVisible (*okButton);
    setSize (100, 100);
}

QZ_promptBase::~QZ_promptBase() = default;

juce::AttributedString QZ_promptBase::buildText() const
{
    juce::AttributedString result;
    result.setText (message);
    // The regular font covers the whole text first; the bold ranges set afterwards override parts
    // of it.
    result.setFont (makeFont (getFontForWeight (1), 18.0f));
    for (const auto& highlight : highlights)
    {
        if (highlight.isEmpty())
            continue;
        // The search is case-sensitive, and a highlight not found gives -1 and changes nothing.
        const int start = message.indexOf (highlight);
        if (start >= 0)
            result.setFont ({ start, start + highlight.length() }, makeFont (getFontForWeight (3), 18.0f));
    }
    return result;
}

void QZ_promptBase::paint (juce::Graphics& g)
{
    if (! displayMessage)
        return;
    text = buildText();
    text.draw (g, { 0.0f, 0.0f, 400.0f, 300.0f });
}
