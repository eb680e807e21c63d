#pragma once
// Server alarm documents (types 3, 4 and 5) that the facade owns; their reader and writer come with the alarm settings.

class XMLAlarmGlobal
{
public:
    XMLAlarmGlobal() = default;
    virtual ~XMLAlarmGlobal() = default;
    XMLAlarmGlobal(const XMLAlarmGlobal &) = delete;
    XMLAlarmGlobal &operator=(const XMLAlarmGlobal &) = delete;
};

class XMLAlarmEnable
{
public:
    XMLAlarmEnable() = default;
    virtual ~XMLAlarmEnable() = default;
    XMLAlarmEnable(const XMLAlarmEnable &) = delete;
    XMLAlarmEnable &operator=(const XMLAlarmEnable &) = delete;
};

class XMLAlarmLink
{
public:
    XMLAlarmLink() = default;
    virtual ~XMLAlarmLink() = default;
    XMLAlarmLink(const XMLAlarmLink &) = delete;
    XMLAlarmLink &operator=(const XMLAlarmLink &) = delete;
};

