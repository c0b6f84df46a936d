#pragma once

// Reaches a private member of a framework class where the framework offers no
// other way. An explicit template instantiation may name a private member:
// this one hands out the member's pointer through a function found by a tag
// of the user's own. Each use instantiates the template once and declares the
// function for its tag:
//
//     namespace { struct ListenerTag {}; }
//     template struct FrameworkMember<ListenerTag, &juce::TextEditor::globalMouseListener>;
//     auto memberOf (ListenerTag);
//     ... editor.*memberOf (ListenerTag {}) ...
template <typename Tag, auto Member>
struct FrameworkMember
{
    friend auto memberOf (Tag) { return Member; }
};
