#pragma once
// The electronic map: a frameless dialog showing the web map page of the application folder,
// which reaches the program through the web channel object "CBridge".
#include <QDialog>

class CBridge;
class QWebChannel;
class QWebEngineView;
namespace Ui {
class CWebView;
}

class CEMap : public QDialog
{
    Q_OBJECT
public:
    explicit CEMap(QWidget *parent = nullptr);
    ~CEMap() override;

    CBridge *bridge() const { return m_bridge; }
    QWebEngineView *view() const;
    bool isPageLoaded() const { return m_pageLoaded; }

    // The page shown: "maps/Plat_HTML/index.html" of the application folder.
    static QString pagePath();
    static QUrl pageUrl();

public slots:
    void showMap();

private:
    Ui::CWebView *m_ui;
    CBridge *m_bridge;
    QWebChannel *m_channel;
    bool m_pageLoaded = false;
};
