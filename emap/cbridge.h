#pragma once
// The object the web map page reaches through the web channel as "CBridge".
#include <QObject>
#include <QString>

class CBridge : public QObject
{
    Q_OBJECT
public:
    explicit CBridge(QObject *parent = nullptr);

public slots:
    // Stores the web port in "Config.ini" and in the first saved login of "UserConfig.ini"
    // whose server address is the current one, which also becomes the last selected login.
    void setWebPort(QString port);
};
