#include "look/QuietTextEditor.h"

namespace
{
// The editor keeps its listener in a private member. An explicit template
// instantiation may name a private member; this one hands out the member's
// pointer, and only here.
struct ListenerMember
{
    friend auto listenerMember (ListenerMember);
};

template <auto Member>
struct ExposeListener
{
    friend auto listenerMember (ListenerMember) { return Member; }
};

template struct ExposeListener<&juce::TextEditor::globalMouseListener>;

auto listenerMember (ListenerMember);
} // namespace

QuietTextEditor::QuietTextEditor (const juce::String& componentName, juce::juce_wchar passwordCharacter)
    : juce::TextEditor (componentName, passwordCharacter)
{
    // the editor's destructor removes it once more, which does nothing
    juce::Desktop::getInstance().removeGlobalMouseListener (const_cast<juce::MouseListener*> (&getGlobalMouseListener()));
}

const juce::MouseListener& QuietTextEditor::getGlobalMouseListener() const
{
    const auto& listener = this->*listenerMember (ListenerMember {});
    // the listener's mouse-listener base is private: a C-style cast reaches it
    return *(const juce::MouseListener*) &listener;
}
