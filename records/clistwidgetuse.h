#pragma once
// Thumbnail list of the device picture window: keeps the bytes of every picture shown under
// its item text, lists the pictures of the local picture folder, and opens a picture with
// the desktop's viewer through a copy, tmp.jpg, in the picture folder.
#include <QByteArray>
#include <QMap>
#include <QWidget>

class QListWidget;
class QListWidgetItem;

class CListWidgetUse : public QWidget
{
    Q_OBJECT
public:
    // An item is as wide as its icon and as high as its padding, its icon and its name need;
    // TextMargin is what the style keeps free around the name.
    enum { IconSide = 185, TextMargin = 4, PaddingTop = 20, PaddingBottom = 4 };

    explicit CListWidgetUse(QWidget *parent = nullptr);

    QListWidget *listView() const { return m_list; }
    // The bytes kept under an item text (empty when none).
    QByteArray pictureBytes(const QString &text) const { return m_pictures.value(text); }
    int pictureCount() const { return m_pictures.size(); }
    // A name with each of < > \ / * ? " | replaced by an underscore.
    static QString cleanName(const QString &name);
    // The picture folder of the local settings and the viewer copy in it.
    static QString pictureFolder();
    static QString viewerCopyPath();

public slots:
    void addPicture(const QByteArray &bytes, const QString &name);
    void clearPictures();
    void loadLocalPictures();
    void enlargeImage(QListWidgetItem *item);

private:
    QSize itemSize(const QListWidgetItem *item) const;

    QListWidget *m_list = nullptr;
    QMap<QString, QByteArray> m_pictures;
};
