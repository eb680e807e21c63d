#pragma once
// Search tab of the device picture window: the device tree and the query options (where the
// pictures lie, their kind, day and time range). A device search walks the SDK's record query
// for pictures of that kind and reports each picture's download address and name; a local
// search asks the window to show the local picture folder.
#include "crecordqueryoption.h"

class CDevicePictureOption : public CRecordQueryOption
{
    Q_OBJECT
public:
    enum Source { Platform = 0, Device = 1, Local = 2 };

    CDevicePictureOption(QWidget *parent, int unused = 0);
    ~CDevicePictureOption() override;

    // Number of picture records found on the device, or 0.
    int queryPicture(int source, int kind, const QDateTime &begin, const QDateTime &end);
    // "<node name>_<last part of the file path>".
    static QString pictureName(const QString &nodeName, const QString &fileName);

signals:
    void onOpenPictureUrl(const QString &sUrl, const QString &sPicName, int type);
    void clearPicture();

public slots:
    void onSearched() override;
};
