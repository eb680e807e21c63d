#pragma once
// Monitor scheme of the tours (server document type 1); owned by the facade.

class XMLMonitorScheme
{
public:
    XMLMonitorScheme() = default;
    virtual ~XMLMonitorScheme() = default;
    XMLMonitorScheme(const XMLMonitorScheme &) = delete;
    XMLMonitorScheme &operator=(const XMLMonitorScheme &) = delete;
};

