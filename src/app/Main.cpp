/*
 * Registers the application factory before JUCE's main, which creates the application through it.
 */
#include "app/Application.h"

int main(int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
