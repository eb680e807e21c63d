#include "clistwidgetuse.h"

#include "cclient.h"
#include "cinitlanguage.h"
#include "modalseam.h"
#include "recordslog.h"
#include "savedfile.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The item data roles that hold a picture's bytes and, for a picture of the folder, its file.
const int BytesRole = Qt::UserRole + 1;
const int FileRole = Qt::UserRole + 2;
const QString kForbidden = QStringLiteral("<>\\/*?\"|");
// The one viewer copy of earlier versions, still left in picture folders: never listed.
const QString kOldViewerCopy = QStringLiteral("tmp.%1").arg(QLatin1String("jpg"));

// Picture names have no spaces: the caption may break after each underscore, as a space would
// let it. Only what is drawn changes; the item text stays the picture's name.
QString breakableName(QString name)
{
    return name.replace(QLatin1Char('_'), QStringLiteral("_\u200B"));
}

class CaptionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = breakableName(option->text);
    }
};

} // namespace

CListWidgetUse::CListWidgetUse(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setIconSize(QSize(IconSide, IconSide));
    m_list->setViewMode(QListView::IconMode);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalScrollBar()->setSingleStep(20);
    // Colours come from the skin; a name wider than its thumbnail wraps onto more lines.
    m_list->setStyleSheet(QStringLiteral(
        "QListWidget{border:none; outline:0px; }"
        "QListWidget::Item{padding-left:0px;padding-top:%1px; padding-bottom:%2px;}")
                              .arg(int(PaddingTop))
                              .arg(int(PaddingBottom)));
    m_list->setWordWrap(true);
    m_list->setItemDelegate(new CaptionDelegate(m_list));
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CListWidgetUse::enlargeImage);
}

CListWidgetUse::~CListWidgetUse()
{
    // A viewer still showing a copy keeps what it read; the folder keeps no copy.
    for (const QString &path : qAsConst(m_viewerCopies))
        if (QFile::exists(path) && !QFile::remove(path))
            qCDebug(lcRecords) << "viewer copy not removed:" << path;
}

QString CListWidgetUse::cleanName(const QString &name)
{
    QString cleaned = name;
    for (QChar &c : cleaned)
        if (kForbidden.contains(c))
            c = QLatin1Char('_');
    return cleaned;
}

QString CListWidgetUse::pictureFolder()
{
    return CClient::instance()->localSettings().PicPath;
}

QString CListWidgetUse::viewerCopyPath(const QByteArray &bytes)
{
    // Named by the picture's bytes: a viewer still showing one picture keeps it when another
    // is opened. The leading dot keeps the copies out of the local listing.
    const QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16);
    return QDir::fromNativeSeparators(pictureFolder() + QStringLiteral("/.tmp-") + QString::fromLatin1(key)
                                      + QStringLiteral(".jpg"));
}

void CListWidgetUse::addPicture(const QByteArray &bytes, const QString &name)
{
    const QString text = cleanName(name);
    QPixmap pixmap;
    pixmap.loadFromData(bytes);
    auto *item = new QListWidgetItem(m_list);
    if (!pixmap.isNull())
        item->setIcon(QIcon(pixmap.scaled(1080, 960, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    item->setText(text);
    item->setToolTip(text);
    item->setSizeHint(itemSize(item));
    item->setData(BytesRole, bytes);
}

QByteArray CListWidgetUse::pictureBytes(int row) const
{
    const QListWidgetItem *item = m_list->item(row);
    return item ? item->data(BytesRole).toByteArray() : QByteArray();
}

int CListWidgetUse::pictureCount() const
{
    int n = 0;
    for (int row = 0; row < m_list->count(); ++row)
        n += m_list->item(row)->data(BytesRole).isValid() ? 1 : 0;
    return n;
}

QSize CListWidgetUse::itemSize(const QListWidgetItem *item) const
{
    // The item's padding, the room the style keeps for an icon (whatever the picture's shape)
    // and every line of the wrapped name.
    m_list->ensurePolished();
    const QFontMetrics fm(m_list->font());
    const QRect room(0, 0, IconSide - 2 * TextMargin, 100 * fm.lineSpacing());
    const int lines =
        qMax(1, fm.boundingRect(room, Qt::TextWordWrap, breakableName(item->text())).height() / fm.lineSpacing());
    return QSize(IconSide, PaddingTop + IconSide + 2 * TextMargin + lines * fm.lineSpacing() + PaddingBottom);
}

void CListWidgetUse::clearPictures()
{
    m_list->clear();
}

void CListWidgetUse::loadLocalPictures()
{
    clearPictures();
    const QDir folder(pictureFolder());
    const QFileInfoList files = folder.entryInfoList(
        {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.bmp")},
        QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &info : files) {
        // Viewer copies are hidden files; an older version's single copy is skipped by name.
        if (info.fileName() == kOldViewerCopy)
            continue;
        QFile f(info.absoluteFilePath());
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        addPicture(bytes, info.fileName());
        m_list->item(m_list->count() - 1)->setData(FileRole, info.absoluteFilePath());
    }
}

void CListWidgetUse::enlargeImage(QListWidgetItem *item)
{
    if (!item)
        return;
    const QByteArray bytes = item->data(BytesRole).toByteArray();
    const QString path = viewerCopyPath(bytes);
    if (!SavedFile::write(path, bytes)) {
        // Not an older picture under the new one's name: nothing is opened.
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              SavedFile::failureText(path), QMessageBox::Ok, this);
        return;
    }
    m_viewerCopies.insert(path);
    // No program on this computer shows pictures: said, not left at nothing happening, with a
    // file that stays (the folder's own, while it holds what is shown), or the copy, which goes
    // with the list.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    const QString own = item->data(FileRole).toString();
    QFile ownFile(own);
    const bool ownStays = !own.isEmpty() && ownFile.open(QIODevice::ReadOnly) && ownFile.readAll() == bytes;
    const QString text = ownStays ? CInitLanguage::text(LANGKEY("Tip.Picture viewer not opened")) + QLatin1Char('\n')
                                        + QDir::toNativeSeparators(own)
                                  : CInitLanguage::text(LANGKEY("Tip.Picture viewer not opened and copy goes at quit"))
                                        + QLatin1Char('\n') + QDir::toNativeSeparators(path);
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")), text, QMessageBox::Ok,
                          this);
}
