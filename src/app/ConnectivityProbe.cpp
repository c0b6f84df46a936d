#include "app/ConnectivityProbe.h"

bool ConnectivityProbe::check (const juce::URL& address, int connectionTimeoutMs)
{
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withNumRedirectsToFollow (5)
                             .withConnectionTimeoutMs (std::max (connectionTimeoutMs, 1));
    // a stream means a connection; it is not read from
    return address.createInputStream (options) != nullptr;
}
