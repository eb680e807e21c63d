#pragma once
// The object the web map page reaches through the web channel as "CBridge": it tells the page
// the login, stores the web port and plays channels picked on the map in a floating window of
// the hidden map display box.
#include <QObject>
#include <QString>

class CDisplayBox;
class QWebEngineView;
class QWidget;

class CBridge : public QObject
{
    Q_OBJECT
public:
    explicit CBridge(QWebEngineView *view = nullptr);
    ~CBridge() override;

    CDisplayBox *displayBox() const { return m_displayBox; }
    void *mapVideoWnd() const { return m_hWnd; }
    QWidget *mapVideoSurface() const { return m_surface; }

    // The login object handed to the page's login_submit: JSON made by a JSON writer.
    static QByteArray loginObject(const QString &appPath);
    // Loads the page anew after clearing the web cache and cookies.
    static void loadPage(QWebEngineView *view);

public slots:
    void getUserInfoRequest();
    void setWebPort(QString port);
    void updateWebPortInfo();
    void playVideo(QString sChnlId, int nStream);
    void closeMapVideo(bool);
    void reload();

private:
    void runInPage(const QString &script);

    QWebEngineView *m_view;
    CDisplayBox *m_displayBox;
    QWidget *m_surface = nullptr;
    void *m_hWnd = nullptr;
};
