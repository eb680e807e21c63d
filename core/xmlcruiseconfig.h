#pragma once
// Cruise document of one camera, as the server keeps it; owned by the facade.

class XMLCruiseConfig
{
public:
    XMLCruiseConfig() = default;
    virtual ~XMLCruiseConfig() = default;
    XMLCruiseConfig(const XMLCruiseConfig &) = delete;
    XMLCruiseConfig &operator=(const XMLCruiseConfig &) = delete;
};

