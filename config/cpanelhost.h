#pragma once
// What the control panel needs of the window that shows its pages as tabs. The main window
// implements it; the panel finds that window under the registry name "MainWindow".
#include <QString>

class QWidget;

class CPanelHost
{
public:
    virtual ~CPanelHost() = default;
    // Adds the page as a closable tab; returns its index.
    virtual int addPanel(const QString &tabName, QWidget *widget) = 0;
    // Shows the page (and its tab again when it was closed).
    virtual void setCurrentPanel(QWidget *widget) = 0;
};
