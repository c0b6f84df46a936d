// An Application whose quit and refusal box are answered by the test.
#pragma once

#include "app/Application.h"

#include <memory>

struct QuitProbe
{
    int quits = 0;
    juce::StringArray shown;   // title, text and button of each refusal box

    // The text of each refusal box, in order.
    juce::StringArray refusalTexts() const
    {
        juce::StringArray texts;
        for (int i = 1; i < shown.size(); i += 3)
            texts.add (shown[i]);
        return texts;
    }
};

inline std::unique_ptr<Application> makeApplication (QuitProbe& probe)
{
    auto app = std::make_unique<Application>();
    app->quitAction = [&probe] { ++probe.quits; };
    app->showRefusal = [&probe] (const juce::String& title, const juce::String& text, const juce::String& button) {
        probe.shown.addArray ({ title, text, button });
    };
    return app;
}
