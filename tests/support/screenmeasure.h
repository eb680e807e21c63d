#pragma once
// Reads a window as the operator sees it: for every visible widget that shows text, whether the
// text fits its box, stands out from the pixels drawn behind it, is a translated text of the
// screen's language, and whether controls that show a state show it; and for the window, what a
// light skin left behind on a dark one, controls cut or empty, and texts out of line. Measured on
// the grabbed picture of the window.
#include <QHash>
#include <QImage>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractItemView;
class QHeaderView;
class QMenu;
class QModelIndex;
class QTabBar;
class QWidget;

namespace clienttest {

// The texts of the shipped language files: their keys, and per language the texts they give.
struct LanguageTexts
{
    QSet<QString> keys;
    QSet<QString> english;  // texts of the English file
    QSet<QString> chinese;  // texts of the Chinese file
    QString dataText;       // what the demo server's data holds (device names and the like)
    // The words drawn in the skin's pictures, by the pictures' pixels (see pictureKey).
    QHash<QByteArray, QString> pictureWords;
    // Reads <appDir>/Language/*.lang, the demo data folder's files and the words of the skin's
    // pictures (the texts of the drawings they are rendered from).
    static LanguageTexts load(const QString &appDir, const QString &demoDir);
};

// What identifies a picture by its pixels, whatever its format.
QByteArray pictureKey(const QImage &picture);

class ScreenMeasure
{
public:
    ScreenMeasure(const LanguageTexts &texts, bool chinese);

    // Where a widget elides its text on purpose ("objectName" of the widget or of its item
    // view): the fit check leaves its elision alone.
    void allowElision(const QString &objectName) { m_elides.insert(objectName); }
    // Where a widget shows a picture (a video, a preview of what a device draws over its
    // video): light areas in it are no fault of the skin.
    void allowPicture(const QString &objectName) { m_pictures.insert(objectName); }
    // A name the screen was given for the walk (a vehicle or camera renamed): data, as the demo
    // server's names are, in either language.
    void allowData(const QString &text) { m_texts.dataText += text + QLatin1Char('\n'); }

    // Which rows of a view are offline by their model's state: only they, disabled rows and
    // hints may stand out less (3:1) than every other text (4.5:1).
    void setOfflineRule(std::function<bool(const QModelIndex &)> offline) { m_offline = std::move(offline); }

    // The faults found in the window (and its child widgets), one line each, named by screen.
    QStringList measure(QWidget *window, const QString &screen);

    // The words a picture shows that are not of the screen's language; empty when it shows
    // none or is no picture of the skin.
    QString pictureFault(const QImage &picture) const;

    // A single text check, for texts that no widget type holds (a menu entry, a title drawn
    // by hand): keys and language.
    QString languageFault(const QString &text) const;

private:
    struct TextBox
    {
        QWidget *widget;
        QString text;
        QRect ink; // in window coordinates
        bool dimmed;
    };
    void measureWidget(QWidget *w);
    void measureItemView(QAbstractItemView *view);
    void measureHeader(QHeaderView *header);
    void measureTabBar(QTabBar *bar);
    void measureMenu(QMenu *menu);
    void checkStateMarks(QWidget *w);
    // Light strips, gradients and panels on a dark skin.
    void checkLightAreas();
    bool showsPicture(QWidget *w) const;
    // A control that its parent or the window cuts.
    void checkCut(QWidget *w);
    // A button that shows neither text nor icon.
    void checkEmpty(QWidget *w);
    // Texts that touch a control beside them, views that scroll sideways with nothing in them,
    // shaped buttons (a direction pad's sectors) without a mark, grid windows without a frame.
    void checkNeighbours();
    // A text that touches the edge of its button or tab.
    void checkMargins(QWidget *w, const QRect &ink, const QRect &box, const QString &text);
    // Fit of a text drawn with `flags` inside `room` (widget coordinates); adds its box.
    void addText(QWidget *w, const QString &text, const QRect &room, int flags, bool dimmed, bool fitWidth = true);
    void checkContrast(const TextBox &box);
    void fault(QWidget *w, const QString &text, const QString &what);
    QRect toWindow(QWidget *w, const QRect &r) const;
    QRect visibleRect(QWidget *w) const;

    LanguageTexts m_texts;
    bool m_chinese;
    QSet<QString> m_elides;
    QSet<QString> m_pictures;
    std::function<bool(const QModelIndex &)> m_offline;
    QList<QRect> m_pictureRects; // where the window shows pictures (window coordinates)
    bool m_dark = false;
    bool m_wholeRoom = false;
    QRect m_marginBox; // the button or tab the next text stands in (widget coordinates)
    QWidget *m_window = nullptr;
    QImage m_shot;
    QString m_screen;
    QList<TextBox> m_boxes;
    QStringList m_faults;
};

// The contrast of the text drawn in `rect` of the picture: its most frequent colour is taken as
// the background, the pixels far from it as the text, and the ratio is that of the strongest
// text pixels (a fortieth of them, so a stray pixel decides nothing) against the background.
// 1 when nothing stands out.
double drawnTextContrast(const QImage &image, const QRect &rect);

// Whether a window of a grid, at `cell` of the picture, is drawn as a cell: along most of its
// left and top edges, a pixel within two of the edge stands out 3:1 from the picture just inside
// (the contrast a control's edge needs).
bool cellFrameShown(const QImage &image, const QRect &cell);

// A box (a message box) drawn at `box` of `shot` over a page whose picture without the box is
// `page` (both in the same coordinates): along its edges a frame stands out 3:1 from the page's
// background just outside, and inside it has a background of its own, not the page's colour
// under it (else the page's texts beside it read as texts cut by the box).
QStringList boxOverPageFaults(const QImage &page, const QImage &shot, const QRect &box, const QString &screen);

// The buttons of `window` that show only an icon, read on `shot` (the window's picture): each
// icon stands out from its button (3:1), is drawn at the size its picture has (a style's padding
// shrinks it in a small button), and a button that can be checked looks otherwise when it is.
// A title bar's buttons show their state by their icon and are left to the title bar's check.
QStringList iconButtonFaults(QWidget *window, const QImage &shot, const QString &screen);

} // namespace clienttest
