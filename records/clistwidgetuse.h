#pragma once
// Thumbnail list of the device picture window: keeps the bytes of every downloaded picture on
// its item, lists the pictures of the local picture folder (their files read again when opened,
// their thumbnails read on a thread of their own while the list is in use), and opens a picture with
// the desktop's viewer through a hidden copy of its own in the picture folder, removed again
// when the list goes.
#include <QByteArray>
#include <QSet>
#include <QWidget>

class QImage;
class QListWidget;
class QListWidgetItem;
class ThumbnailReader;

class CListWidgetUse : public QWidget
{
    Q_OBJECT
public:
    // An item is as wide as its icon and as high as its padding, its icon and its name need;
    // TextMargin is what the style keeps free around the name.
    enum { IconSide = 185, TextMargin = 4, PaddingTop = 20, PaddingBottom = 4 };

    explicit CListWidgetUse(QWidget *parent = nullptr);
    // The viewer copies it made go with it (the window closed, the program ended).
    ~CListWidgetUse() override;

    QListWidget *listView() const { return m_list; }
    ThumbnailReader *thumbnailReader() const { return m_reader; }
    // The size a thumbnail is kept at: the shape the icons have always had, at the size shown.
    QSize thumbnailSize() const;
    // The bytes of the picture of a row: kept on a downloaded one's item, read from its file for
    // one of the folder (empty when none); two pictures whose names clean to the same text keep
    // their own bytes.
    QByteArray pictureBytes(int row) const;
    int pictureCount() const;
    // A name with each of < > \ / * ? " | replaced by an underscore.
    static QString cleanName(const QString &name);
    // The picture folder of the local settings and the viewer copy of a picture in it (one
    // per picture, so an open viewer keeps what it shows).
    static QString pictureFolder();
    static QString viewerCopyPath(const QByteArray &bytes);

public slots:
    void addPicture(const QByteArray &bytes, const QString &name);
    void clearPictures();
    void loadLocalPictures();
    void enlargeImage(QListWidgetItem *item);

private slots:
    void onThumbnailRead(int listing, int row, const QString &path, const QImage &image);

private:
    QSize itemSize(const QListWidgetItem *item) const;
    QByteArray bytesOf(const QListWidgetItem *item) const;

    QListWidget *m_list = nullptr;
    ThumbnailReader *m_reader = nullptr;
    int m_listing = 0; // the reader's listing this list shows; 0 none
    QSet<QString> m_viewerCopies;
};
