#pragma once
// Thumbnail list of the device picture window: keeps the bytes of every picture shown on its
// item, lists the pictures of the local picture folder, and opens a picture with
// the desktop's viewer through a hidden copy of its own in the picture folder, removed again
// when the list goes.
#include <QByteArray>
#include <QSet>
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
    // The viewer copies it made go with it (the window closed, the program ended).
    ~CListWidgetUse() override;

    QListWidget *listView() const { return m_list; }
    // The bytes kept on the item of a row (empty when none); two pictures whose names clean
    // to the same text keep their own bytes.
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

private:
    QSize itemSize(const QListWidgetItem *item) const;

    QListWidget *m_list = nullptr;
    QSet<QString> m_viewerCopies;
};
