#pragma once
// The snapshot query window: the search tab finds the pictures of a channel on the device or
// in the local picture folder; the worker downloads the found ones and the thumbnail list
// shows them. Laid over the main window each time its picture tab is chosen.
#include "chttpclient.h"

#include <QFrame>

class CBottomFrame;
class CDevicePictureOption;
class CListWidgetUse;
class CLogoTitle;
class CPlaybackLeftPanel;

class CDevicePicture : public QFrame
{
    Q_OBJECT
public:
    explicit CDevicePicture(QWidget *parent = nullptr);
    ~CDevicePicture() override;

    CLogoTitle *titleBar() const { return m_titleBar; }
    CDevicePictureOption *optionPanel() const { return m_option; }
    CListWidgetUse *pictureList() const { return m_pictureList; }
    CPlaybackLeftPanel *leftPanel() const { return m_leftPanel; }
    CBottomFrame *bottomFrame() const { return m_bottom; }
    CHttpClient *downloader() { return &m_http; }

public slots:
    void onOpenPicture(const QString &url, const QString &name, int type);
    void onClearPicture();
    void onCancelRequestPicture();

private slots:
    void onPicturesNotFetched(int search);

private:
    CHttpClient m_http;
    CLogoTitle *m_titleBar = nullptr;
    CPlaybackLeftPanel *m_leftPanel = nullptr;
    CListWidgetUse *m_pictureList = nullptr;
    CBottomFrame *m_bottom = nullptr;
    CDevicePictureOption *m_option = nullptr;
};
