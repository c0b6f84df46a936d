#include "look/QuietTextEditor.h"

#include "look/FrameworkMember.h"

namespace
{
// the editor keeps its listener in a private member
struct ListenerTag {};
} // namespace

template struct FrameworkMember<ListenerTag, &juce::TextEditor::globalMouseListener>;
auto memberOf (ListenerTag);

QuietTextEditor::QuietTextEditor (const juce::String& componentName, juce::juce_wchar passwordCharacter)
    : juce::TextEditor (componentName, passwordCharacter)
{
    // the editor's destructor removes it once more, which does nothing
    juce::Desktop::getInstance().removeGlobalMouseListener (const_cast<juce::MouseListener*> (&getGlobalMouseListener()));
}

const juce::MouseListener& QuietTextEditor::getGlobalMouseListener() const
{
    const auto& listener = this->*memberOf (ListenerTag {});
    // the listener's mouse-listener base is private: a C-style cast reaches it
    return *(const juce::MouseListener*) &listener;
}
