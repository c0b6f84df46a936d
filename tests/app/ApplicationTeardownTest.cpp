// However the program ends, no look and feel is deleted while a window still
// uses it: the windows that may be open at a quit (the command menu, About, a
// box over it) let go of the content's look and feels before the content goes.
#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/ApplicationProbe.h"
#include "app/CommandMenu.h"
#include "app/MainComponent.h"
#include "link/HidInterface.h"
#include "sim/SimHidInterface.h"

TEST (ApplicationTeardown, EndsWithWindowsOpenWithoutALookAndFeelDeletedInUse)
{
    auto sim = SimHidInterface::installAsDefault();
    sim->removeAllPedals();
    QuitProbe probe;
    auto app = makeApplication (probe);
    app->initialise ({});
    auto* main = app->mainWindow->getMainComponent();
    ASSERT_NE (main, nullptr);

    main->showCommandMenu();
    main->menuItemChosen (CommandMenu::about);
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "DA Ridora", "A box over About", "OK", main);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    ASSERT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    // the framework reports a look and feel deleted in use on the error stream
    testing::internal::CaptureStderr();
    app->shutdown();
    const auto said = testing::internal::GetCapturedStderr();
    EXPECT_EQ (said.find ("juce_LookAndFeel.cpp"), std::string::npos) << said;
    EXPECT_EQ (app->mainWindow, nullptr);
    HidInterface::setDefault (nullptr);
}
