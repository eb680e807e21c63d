#pragma once
// The organisation tree of a tour editor: a device row's context menu asks for the whole
// device to be added to the tour (addDevice of the base, with the device's id).
#include "cmyfiltertreeview.h"

class QAction;

class CTourDeviceTree : public CMyFilterTreeView
{
    Q_OBJECT
public:
    enum { AddDeviceAction = 13 };

    explicit CTourDeviceTree(QWidget *parent = nullptr);

    // Id of the device row last right-clicked.
    QString lastDeviceId() const { return m_deviceId; }

public slots:
    void onRightClicked(const QModelIndex &index);
    void onMenuTriggered(QAction *action);

private:
    QString m_deviceId;
};
