// Shared main of the GoogleTest executables: the test's main thread is JUCE's
// message thread, set up once for the whole run.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
} // namespace

int main(int argc, char** argv)
{
    // The program makes its folders under HOME: every test process gets a HOME of its own.
    char home[] = "/tmp/ridora-test-home-XXXXXX";
    const bool ownHome = ::mkdtemp(home) != nullptr;
    if (ownHome)
    {
        ::setenv("HOME", home, 1);
        ::unsetenv("XDG_CONFIG_HOME");
    }

    // A test process is no JUCEApplication; this makes JUCE install its X error
    // handlers anyway, so that a bare X server without a window manager is fine.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JuceEnvironment());
    const int result = RUN_ALL_TESTS();
    if (ownHome)
        juce::File(home).deleteRecursively();
    return result;
}
