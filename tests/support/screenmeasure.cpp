/*
 * Checks a window's screenshot for faults a person would see. These include texts in the wrong
 * language or shown as language keys, texts cut, covered or overlapping, too little contrast,
 * light areas on a dark skin, and controls that are cut, empty or missing their marks.
 * LanguageTexts::load gathers the known texts once. ScreenMeasure::measure grabs the window a
 * single time and passes each visible widget through measureWidget and the check functions. These
 * record text boxes in m_boxes and fault lines in m_faults, and the boxes are then compared with
 * each other. Contrast is read from the grab's pixels against a 4.5:1 minimum, or 3:1 for dimmed
 * text.
 */
#include "screenmeasure.h"
#include "textfit.h"
#include "sampledcolours.h"
#include "skincolors.h"
#include "testpaths.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTextCodec>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <climits>
#include <functional>

namespace clienttest {

namespace {

int distance(QRgb a, QRgb b)
{
    // The result is the largest difference of any one channel, from 0 to 255. Example: (10,20,30)
    // and (40,20,0) are 30 apart.
    return qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))), qAbs(qBlue(a) - qBlue(b)));
}

// A light grey or white: what a background meant for a light skin is drawn in. Saturated
// colours (a green frame that marks the active window, a red time line) are marks, not areas.
bool lightGrey(QRgb c)
{
    // Example: (200,200,210) spans only 10 between its channels and has a luminance of about 0.58,
    // so it counts as light grey. Pure green spans 255 and does not count.
    const int hi = qMax(qMax(qRed(c), qGreen(c)), qBlue(c));
    const int lo = qMin(qMin(qRed(c), qGreen(c)), qBlue(c));
    return hi - lo < 48 && luminance(c) > 0.40;
}

bool isCjk(QChar c)
{
    // Code points 0x3000 to 0x9FFF and the full-width forms 0xFF00 to 0xFFEF count as Chinese
    // here. A character outside the basic plane is two QChars and matches neither range.
    return (c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) || (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF);
}

// The key=value lines of a joined language file.
void readLanguageFile(const QString &path, QSet<QString> *keys, QSet<QString> *texts)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int eq = line.indexOf('=');
        // A line needs a non-empty key before its first '='. Section headers and lines starting
        // with ';' or '#' are skipped. Key and text are not trimmed on either side of the '='.
        if (eq <= 0 || line.startsWith('[') || line.startsWith(';') || line.startsWith('#'))
            continue;
        keys->insert(line.left(eq));
        texts->insert(line.mid(eq + 1));
    }
}

QString withoutMnemonic(QString text)
{
    // A doubled ampersand stands for a literal one. It is parked as \x1 while every single
    // ampersand is removed, then restored. Example: "Save && E&xit" becomes "Save & Exit".
    text.replace(QLatin1String("&&"), QStringLiteral("\x1"));
    text.remove('&');
    text.replace(QChar(1), '&');
    return text;
}

QString describe(QWidget *w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    // The widget is named by its own class plus the object name of the nearest widget, itself or
    // an ancestor, that has a name not starting with Qt's internal "qt_".
    for (QWidget *p = w; p; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith("qt_")) {
            name += '(' + p->objectName() + ')';
            break;
        }
    return name;
}

// Whether `w` is drawn as part of `window`: the window itself, or a widget inside it that is no
// window of its own (a panel standing in another window counts its children).
bool standsIn(const QWidget *w, const QWidget *window)
{
    // The widget must share `window`'s top-level window and lie inside `window`. A child that is a
    // window of its own has a different window() and is left out.
    return w == window || (w->window() == window->window() && window->isAncestorOf(w));
}

// The options a view gives its delegate, as far as they decide an item's size.
QStyleOptionViewItem viewOptions(QAbstractItemView *view)
{
    QStyleOptionViewItem o;
    o.initFrom(view);
    // Hover is cleared so the options do not depend on where the mouse happens to be.
    o.state &= ~QStyle::State_MouseOver;
    o.font = view->font();
    o.widget = view;
    const int small = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    // The view's icon size is used when it is valid; otherwise the style's small icon size is
    // used, square.
    o.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(small, small);
    o.decorationPosition = QStyleOptionViewItem::Left;
    o.decorationAlignment = Qt::AlignCenter;
    o.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    o.textElideMode = view->textElideMode();
    bool wrap = false;
    if (auto *list = qobject_cast<QListView *>(view)) {
        wrap = list->wordWrap();
        // Icon mode puts the icon above a centred text, and that changes the size hint the
        // delegate gives.
        if (list->viewMode() == QListView::IconMode) {
            o.decorationPosition = QStyleOptionViewItem::Top;
            o.displayAlignment = Qt::AlignCenter;
        }
    } else if (auto *tree = qobject_cast<QTreeView *>(view)) {
        wrap = tree->wordWrap();
    } else if (auto *table = qobject_cast<QTableView *>(view)) {
        wrap = table->wordWrap();
    }
    // WrapText lets the delegate break the text into lines. measureItemView's cut checks take a
    // different path when this feature is set.
    if (wrap)
        o.features |= QStyleOptionViewItem::WrapText;
    return o;
}

} // namespace

// Gathers every text the program may show. It reads the keys and texts of each language file,
// sorting a file's texts as Chinese or English. It keys the words drawn into skin pictures by the
// picture's pixel hash. It joins the demo documents, with each file's own language name, into
// dataText.
LanguageTexts LanguageTexts::load(const QString &appDir, const QString &demoDir)
{
    LanguageTexts t;
    QSet<QString> keys;
    // Keys are gathered across all files into one set, while texts are gathered per file so that
    // each file can be sorted as a whole.
    for (const QString &file : QDir(appDir + "/Language").entryList({"*.lang"})) {
        QSet<QString> texts;
        readLanguageFile(appDir + "/Language/" + file, &keys, &texts);
        // A language file names its own language: that name is shown in every language.
        QFile f(appDir + "/Language/" + file);
        if (f.open(QIODevice::ReadOnly)) {
            const QString all = QString::fromUtf8(f.readAll());
            // Matches a Language= line at the start of any line of the file. Its value goes into
            // dataText, which makes it allowed on every screen.
            const QRegularExpressionMatch m = QRegularExpression("^Language=(.*)$", QRegularExpression::MultilineOption).match(all);
            if (m.hasMatch())
                t.dataText += m.captured(1).trimmed() + '\n';
        }
        // A single CJK character anywhere in a file makes all of that file's texts Chinese.
        bool chinese = false;
        for (const QString &s : texts)
            for (QChar c : s)
                chinese = chinese || isCjk(c);
        (chinese ? t.chinese : t.english) += texts;
    }
    // Pictures of the skin rendered from drawings: the words the drawing writes.
    const QString skins = appDir + QStringLiteral("/skin");
    QDirIterator pictures(skins, {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    static const QRegularExpression words(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    while (pictures.hasNext()) {
        const QString png = pictures.next();
        // The drawing's path is the png's path below the skin folder with ".svg" added, taken
        // under sourceDir("/resources/skin"). Example: skin/dark/a.png is matched with
        // resources/skin/dark/a.png.svg. A picture with no drawing is skipped.
        QFile drawing(sourceDir("/resources/skin") + png.mid(skins.size()) + QStringLiteral(".svg"));
        if (!drawing.open(QIODevice::ReadOnly))
            continue;
        QStringList texts;
        auto m = words.globalMatch(QString::fromUtf8(drawing.readAll()));
        while (m.hasNext())
            texts << m.next().captured(1).trimmed();
        const QImage image(png);
        // Entries are keyed by pictureKey, so a widget's pixmap is later recognised only when its
        // pixels are exactly the same, whatever file it came from.
        if (!texts.isEmpty() && !image.isNull())
            t.pictureWords.insert(pictureKey(image), texts.join(' '));
    }
    // These two header keys are removed, so a screen showing the words "Language" or "Author" is
    // not reported as showing a key.
    keys.remove(QStringLiteral("Language"));
    keys.remove(QStringLiteral("Author"));
    t.keys = keys;
    // Every .json and .xml file below the demo folder, in any subfolder, adds its whole text to
    // dataText.
    QDirIterator files(demoDir, {"*.json", "*.xml"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Documents of devices and the server may be GB18030.
        const QByteArray bytes = f.readAll();
        QTextCodec::ConverterState state;
        const QString utf8 = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
        // UTF-8 is tried first. If any byte sequence is invalid, the whole file is decoded again
        // as GB18030.
        t.dataText += (state.invalidChars ? QTextCodec::codecForName("GB18030")->toUnicode(bytes) : utf8) + '\n';
    }
    return t;
}

// Hashes the size and the ARGB32 pixels, so the same picture stored in another format gives the
// same key. Including the size keeps pictures with equal bytes but different shapes apart.
QByteArray pictureKey(const QImage &picture)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(argb.width()) + 'x' + QByteArray::number(argb.height()));
    for (int y = 0; y < argb.height(); ++y)
        hash.addData(reinterpret_cast<const char *>(argb.constScanLine(y)), argb.width() * 4);
    return hash.result();
}

// Measures how strongly the ink of a rect stands out from its most frequent colour. Each pixel
// more than 24 from the background adds its contrast ratio, the ratios are sorted from the
// highest, and the one at index size / 40 is returned. Example: 400 ink pixels give the ratio at
// index 10. An empty rect, or fewer than 3 ink pixels, gives 1.
double drawnTextContrast(const QImage &image, const QRect &area)
{
    const QRect rect = area & image.rect();
    if (rect.isEmpty())
        return 1;
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), background = it.key();
    QVector<double> ink;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (distance(it.key(), background) > 24)
            for (int i = 0; i < it.value(); ++i)
                ink.append(contrastRatio(it.key(), background));
    if (ink.size() < 3)
        return 1;
    std::sort(ink.begin(), ink.end(), std::greater<double>());
    // Taking this index rather than the highest ratio lets the top 2.5% of the ink be stray pixels
    // without raising the result.
    return ink.at(ink.size() / 40);
}

ScreenMeasure::ScreenMeasure(const LanguageTexts &texts, bool chinese)
    : m_texts(texts), m_chinese(chinese)
{
}

// Returns an empty string when the text is fine, otherwise the reason. A text known neither as
// data nor as a translation is first tested for looking like a key. An ellipsis is allowed only in
// translated texts. Last, the text's script is checked against the screen's language.
QString ScreenMeasure::languageFault(const QString &raw) const
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return QString();
    // dataText holds the whole text of the demo documents, so a text found anywhere inside it
    // counts as data.
    const bool data = m_texts.dataText.contains(text);
    const bool translated = m_texts.english.contains(text) || m_texts.chinese.contains(text);
    if (!data && !translated) {
        if (m_texts.keys.contains(text))
            return QStringLiteral("a language key is shown");
        // Example: "Menu.Open File" looks like a key: a capital letter followed by letters, a dot,
        // then a capital letter followed by letters and spaces.
        static const QRegularExpression keyLike(QStringLiteral("^[A-Z][A-Za-z]+\\.[A-Z][A-Za-z ]*$"));
        if (keyLike.match(text).hasMatch())
            return QStringLiteral("looks like a language key");
    }
    // U+2026 is the ellipsis character. When an untranslated text holds one, the program is taken
    // to have shortened it.
    if (text.contains(QChar(0x2026)) && !translated)
        return QStringLiteral("elided");
    if (!m_chinese) {
        // Each run of Chinese characters is data (a name from the server) or wrong here.
        QString run;
        // The loop runs to i == size so that a run ending the text is checked too. Each run of CJK
        // characters must be found in dataText.
        for (int i = 0; i <= text.size(); ++i) {
            if (i < text.size() && isCjk(text.at(i))) {
                run += text.at(i);
                continue;
            }
            if (!run.isEmpty() && !m_texts.dataText.contains(run))
                return QStringLiteral("Chinese on the English screen");
            run.clear();
        }
    } else if (!data) {
        QString bare = text;
        // Trailing ASCII and full-width colons are stripped, so "Name:" is matched with a language
        // text "Name".
        while (bare.endsWith(':') || bare.endsWith(QChar(0xFF1A)))
            bare.chop(1);
        // English is reported only for a text that is an English translation and not a Chinese
        // one, and that holds at least two Latin letters in a row.
        if ((m_texts.english.contains(text) || m_texts.english.contains(bare)) && !m_texts.chinese.contains(text)
            && !m_texts.chinese.contains(bare) && bare.contains(QRegularExpression("[A-Za-z]{2,}")))
            return QStringLiteral("English on the Chinese screen");
    }
    return QString();
}

QString ScreenMeasure::pictureFault(const QImage &picture) const
{
    // A picture with no recorded words gives an empty string and no fault.
    const QString words = m_texts.pictureWords.value(pictureKey(picture));
    if (words.isEmpty())
        return QString();
    // A picture holds no data and nothing typed: its words are of the screen's language or none.
    if (m_chinese && words.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))))
        return QStringLiteral("its picture writes \"%1\" in English").arg(words);
    if (!m_chinese && std::any_of(words.cbegin(), words.cend(), isCjk))
        return QStringLiteral("its picture writes \"%1\" in Chinese").arg(words);
    return QString();
}

void ScreenMeasure::fault(QWidget *w, const QString &text, const QString &what)
{
    // Each line gives the screen, the widget, the first 60 characters of the text and the reason.
    // A line already recorded is not added again, so a repeated finding counts once.
    const QString line = QStringLiteral("%1: %2 \"%3\": %4").arg(m_screen, describe(w), text.left(60), what);
    if (!m_faults.contains(line))
        m_faults << line;
}

QRect ScreenMeasure::toWindow(QWidget *w, const QRect &r) const
{
    // Only the top-left corner is mapped; the rect keeps its size.
    return QRect(w->mapTo(m_window, r.topLeft()), r.size());
}

// Intersects the widget's rect with the rect of each ancestor up to and including m_window, so any
// part a parent clips away drops out. Siblings drawn over the widget are not taken into account
// here.
QRect ScreenMeasure::visibleRect(QWidget *w) const
{
    QRect r = toWindow(w, w->rect());
    for (QWidget *p = w->parentWidget(); p && p != m_window->parentWidget(); p = p->parentWidget()) {
        r &= toWindow(p, p->rect());
        if (p == m_window)
            break;
    }
    return r;
}

// Resets the per-screen state and grabs the window once; every check reads that single picture.
// The checks that compare texts with each other (form columns, texts drawn over leaves, overlaps,
// neighbours) need the finished m_boxes, so they run after every widget has been measured. Returns
// the faults found, each at most once.
QStringList ScreenMeasure::measure(QWidget *window, const QString &screen)
{
    m_window = window;
    m_screen = screen;
    m_boxes.clear();
    m_faults.clear();
    // Converted to RGB32 so pixels compare without alpha. Anything that changes on screen after
    // this grab is not seen by the checks.
    m_shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A dark skin: its window colour is dark (a window drawn light all over is the fault looked for).
    m_dark = luminance(skinVariableColor(QStringLiteral("$window"), Qt::white).rgb()) < 0.2;
    const QString dump = qEnvironmentVariable("CLIENT_MEASURE_DUMP");
    // CLIENT_MEASURE_DUMP names a folder in which each grab is saved. The file is named after the
    // screen, with each run of other characters replaced by "_".
    if (!dump.isEmpty())
        m_shot.save(QStringLiteral("%1/%2.png").arg(dump, QString(screen).replace(QRegularExpression("[^A-Za-z0-9-]+"), "_")));
    if (!window->windowTitle().isEmpty()) {
        const QString f = languageFault(window->windowTitle());
        if (!f.isEmpty())
            fault(window, window->windowTitle(), f);
    }
    QList<QWidget *> widgets{window};
    widgets += window->findChildren<QWidget *>();
    // Picture rects are collected before any widget is measured, because showsPicture consults
    // them for every widget.
    m_pictureRects.clear();
    for (QWidget *w : widgets)
        if (w->isVisible() && (m_pictures.contains(w->objectName()) || w->objectName() == QLatin1String("VideoInnerFrame")))
            m_pictureRects << visibleRect(w);
    for (QWidget *w : widgets)
        if (w->isVisible() && standsIn(w, window) && !visibleRect(w).isEmpty()) {
            measureWidget(w);
            checkCut(w);
            checkEmpty(w);
        }
    checkLightAreas();
    // Labels of one column of a form stand in line: their texts start, end or are centred
    // alike.
    for (QGridLayout *grid : window->findChildren<QGridLayout *>()) {
        for (int column = 0; column < grid->columnCount(); ++column) {
            QList<const TextBox *> column_;
            for (int row = 0; row < grid->rowCount(); ++row) {
                // itemAtPosition also returns an item that merely spans into this cell.
                // getItemPosition then keeps only labels that start in this column and span one
                // column.
                QLayoutItem *item = grid->itemAtPosition(row, column);
                auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
                int r, c, rows, columns;
                if (!label || !label->isVisible() || !standsIn(label, window))
                    continue;
                grid->getItemPosition(grid->indexOf(label), &r, &c, &rows, &columns);
                if (columns != 1 || c != column)
                    continue;
                // Only single-line text boxes of the label count, and their ink gives where the
                // text stands in the window.
                for (const TextBox &b : qAsConst(m_boxes))
                    if (b.widget == label && !b.text.contains('\n'))
                        column_ << &b;
            }
            // With fewer than three labels there is no line to keep.
            if (column_.size() < 3)
                continue;
            auto spread = [&](const std::function<int(const QRect &)> &at) {
                int lo = INT_MAX, hi = INT_MIN;
                for (const TextBox *b : qAsConst(column_))
                    lo = qMin(lo, at(b->ink)), hi = qMax(hi, at(b->ink));
                return hi - lo;
            };
            // A column is out of line only when its starts, ends and centres all spread more than
            // 4 px, so a column aligned by any one of them passes. Example: starts 10, 10, 30 with
            // ends 60, 90, 80 and centres 35, 50, 55 spread 20, 30 and 20 px.
            if (spread([](const QRect &r) { return r.left(); }) > 4 && spread([](const QRect &r) { return r.right(); }) > 4
                && spread([](const QRect &r) { return r.center().x(); }) > 4)
                fault(column_.first()->widget, column_.first()->text,
                      QStringLiteral("the labels of its column are out of line (starts %1)")
                          .arg([&] { QStringList l; for (const TextBox *b : qAsConst(column_)) l << QString::number(b->ink.left()); return l.join(','); }()));
        }
    }
    // Texts drawn over a neighbouring widget (a picture, a field) that is no parent of theirs.
    QList<QWidget *> leaves;
    for (QWidget *w : qAsConst(widgets)) {
        if (w == window || !w->isVisible() || !standsIn(w, window) || visibleRect(w).isEmpty())
            continue;
        // A leaf is a visible widget with no visible child widget that is not a window of its own.
        // Labels are left out because they are the texts themselves.
        bool parent = false;
        for (QObject *o : w->children())
            if (auto *c = qobject_cast<QWidget *>(o))
                parent = parent || (c->isVisible() && !c->isWindow());
        if (!parent && !qobject_cast<QLabel *>(w))
            leaves << w;
    }
    for (const TextBox &b : qAsConst(m_boxes))
        for (QWidget *leaf : qAsConst(leaves)) {
            // A text over its own widget, an ancestor or a descendant is expected. So is a text on
            // a picture that lies over another picture.
            if (leaf == b.widget || leaf->isAncestorOf(b.widget) || b.widget->isAncestorOf(leaf)
                || (showsPicture(leaf) && showsPicture(b.widget)))
                continue;
            // The ink is shrunk by a pixel on each side, so ink that only touches the neighbour's
            // edge passes. Each text box is reported over at most one leaf.
            if (!(b.ink.adjusted(1, 1, -1, -1) & visibleRect(leaf)).isEmpty()) {
                fault(b.widget, b.text, QStringLiteral("drawn over %1").arg(describe(leaf)));
                break;
            }
        }
    // Runs once m_boxes holds every text, because it compares the labels' boxes with the controls
    // beside them.
    checkNeighbours();
    // Texts of widgets side by side that run into each other.
    for (int i = 0; i < m_boxes.size(); ++i)
        for (int j = i + 1; j < m_boxes.size(); ++j) {
            // Each pair is compared once. Texts of one widget, or of widgets nested in each other,
            // may overlap.
            const TextBox &a = m_boxes.at(i), &b = m_boxes.at(j);
            if (a.widget == b.widget || a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget))
                continue;
            // The same 1 px shrink as above, so boxes that only touch do not count as overlapping.
            const QRect both = a.ink.adjusted(1, 1, -1, -1) & b.ink.adjusted(1, 1, -1, -1);
            if (!both.isEmpty())
                fault(a.widget, a.text, QStringLiteral("overlaps \"%1\"").arg(b.text.left(40)));
        }
    return m_faults;
}

// Records one text of a widget. It checks the text's language, places its ink inside `room` (in
// widget coordinates) and checks the fit, then checks coverage, margins and contrast. It stores a
// TextBox for the later cross checks. fitWidth false lets the text be wider than its room.
// m_marginBox and m_wholeRoom, set by the caller just around the call, also shape the result.
void ScreenMeasure::addText(QWidget *w, const QString &raw, const QRect &room, int flags, bool dimmed, bool fitWidth)
{
    // Mnemonic ampersands are removed only when the flags say the control shows mnemonics.
    const QString text = (flags & Qt::TextShowMnemonic) ? withoutMnemonic(raw) : raw;
    if (text.trimmed().isEmpty())
        return;
    // A text the control cuts itself with an ellipsis, whole as its tip, is read as its tip.
    const QString tip = w->toolTip();
    // Example: a text "Camera fro…" with the tip "Camera front door" is read as "Camera front
    // door" for the language checks.
    const bool cutWithTip = text.endsWith(QChar(0x2026)) && text.size() > 1 && tip.startsWith(text.chopped(1));
    QString lang = languageFault(cutWithTip ? tip : text);
    // A control's own words that no language file gives (a form's built-in text): on a Chinese
    // screen only data and what the operator typed may be English, and these are neither. Names
    // of the system ("ttyS0", "mp4") are no words.
    if (lang.isEmpty() && m_chinese && !qobject_cast<QLineEdit *>(w) && !qobject_cast<QAbstractSpinBox *>(w->parentWidget())
        && !m_texts.dataText.contains((cutWithTip ? tip : text).trimmed()) && !m_texts.chinese.contains(text.trimmed())
        && text.contains(QRegularExpression(QStringLiteral("\\b[A-Za-z]{2,}\\b"))))
        lang = QStringLiteral("English built into the screen");
    if (!lang.isEmpty())
        fault(w, text, lang);
    const QFontMetrics fm = w->fontMetrics();
    // A text with a newline, or with flags that ask for wrapping, is measured with boundingRect
    // over the whole room. Any other text is measured as a single line from its advance.
    const bool lines = text.contains('\n') || (flags & Qt::TextWordWrap);
    QRect ink;
    if (lines) {
        const QRect need = fm.boundingRect(room, flags & ~Qt::TextShowMnemonic, text);
        // Width gets 1 px of slack; height gets the font's leading plus 2 px.
        if ((fitWidth && need.width() > room.width() + 1) || need.height() > room.height() + fm.leading() + 2)
            fault(w, text, QStringLiteral("cut: needs %1x%2, has %3x%4")
                               .arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height()));
        // The ink is clipped to the room, so the later checks read only what can be drawn.
        ink = need & room;
    } else {
        const int advance = fm.horizontalAdvance(text);
        // A label places its text by the text's own direction.
        const Qt::LayoutDirection direction = qobject_cast<QLabel *>(w)
                                                  ? (text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight)
                                                  : w->layoutDirection();
        // A box as wide as the text's advance and as high as a line is placed in the room as the
        // flags align it.
        const QRect line = QStyle::alignedRect(direction, Qt::Alignment(flags & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)),
                                               QSize(advance, fm.height()), room);
        const QRect tight = fm.tightBoundingRect(text);
        // The tight rect gives the letters' extent around the baseline, with its top negative
        // above the baseline, so ascent + tight.top() is the first inked row. Example: an ascent
        // of 12 and a tight top of -9 put the ink 3 px below the line's top.
        ink = QRect(line.left() + qMax(0, tight.left()), line.top() + fm.ascent() + tight.top(),
                    qMin(advance, tight.width()), tight.height());
        // A width fault takes precedence. Height is judged on the letters' ink with 1 px of slack,
        // so a line box taller than the room passes while its letters fit.
        if (fitWidth && advance > room.width() + 1)
            fault(w, text, QStringLiteral("cut: %1 px wide in %2").arg(advance).arg(room.width()));
        else if (ink.top() < room.top() - 1 || ink.bottom() > room.bottom() + 1)
            fault(w, text, QStringLiteral("cut: %1 px high in %2").arg(tight.height()).arg(room.height()));
    }
    // Cut by the window, by a parent or by a neighbour drawn over it.
    const QRect inWindow = toWindow(w, ink);
    // Beyond the edge of a scrolling view the operator scrolls to it.
    bool scrolled = false;
    // The text counts as scrolled when an ancestor is the viewport of a scroll area and that
    // viewport's rect does not hold the text's ink.
    for (QWidget *p = w->parentWidget(); p && p != m_window && !scrolled; p = p->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget()))
            scrolled = area->viewport() == p && !toWindow(p, p->rect()).contains(inWindow);
    if (fitWidth) {
        // visibleRegion leaves out what siblings cover and parents clip. The ink, less 2 px on
        // each side, must lie within it; inks 4 px wide or less are not judged.
        const QRegion seen = QRegion(w->visibleRegion()).translated(w->mapTo(m_window, QPoint()));
        const QRegion hidden = QRegion(inWindow.adjusted(2, 2, -2, -2)).subtracted(seen);
        if (!hidden.isEmpty() && ink.width() > 4 && !scrolled)
            fault(w, text, QStringLiteral("covered or cut at %1,%2").arg(hidden.boundingRect().x()).arg(hidden.boundingRect().y()));
    }
    // Margins are checked only for single-line texts, and only inside the box a caller sets
    // m_marginBox to: a framed button or a tab.
    if (m_marginBox.isValid() && !lines)
        checkMargins(w, ink, m_marginBox, text);
    // The stored box is the whole room when the caller set m_wholeRoom, otherwise the ink, and in
    // both cases it is clipped to what the widget shows.
    TextBox box{w, text, (m_wholeRoom ? toWindow(w, room) : inWindow) & visibleRect(w), dimmed || !w->isEnabled()};
    // A text scrolled partly out of its view is read once it is scrolled to.
    if (scrolled)
        return;
    // A text scrolled partly out of view is checked neither for contrast nor for overlaps, since
    // it is never added to m_boxes.
    checkContrast(box);
    m_boxes << box;
}

void ScreenMeasure::checkContrast(const TextBox &box)
{
    // Reads the grab 2 px beyond the ink on each side, so anti-aliased edges and the surrounding
    // background are included. A dimmed or disabled text needs 3:1 and any other text 4.5:1. A box
    // under 2 px in either direction is skipped.
    if (box.ink.width() < 2 || box.ink.height() < 2)
        return;
    const double ratio = drawnTextContrast(m_shot, box.ink.adjusted(-2, -2, 2, 2) & visibleRect(box.widget));
    const double least = box.dimmed ? 3.0 : 4.5;
    if (ratio < least)
        fault(box.widget, box.text, QStringLiteral("contrast %1:1 (needs %2:1) at %3,%4")
                                        .arg(ratio, 0, 'f', 1).arg(least).arg(box.ink.x()).arg(box.ink.y()));
}

// Finds the text that each kind of widget draws and the room its style gives that text, then hands
// both to addText or to a dedicated measure function. The first class that matches decides, so a
// QCheckBox is never measured as a plain button and a QHeaderView never as a general item view.
void ScreenMeasure::measureWidget(QWidget *w)
{
    QStyle *style = w->style();
    if (auto *label = qobject_cast<QLabel *>(w)) {
        const QPixmap picture = label->pixmap(Qt::ReturnByValue);
        // A label showing a pixmap is read only for the words drawn into the picture. Any text it
        // also holds is not measured.
        if (!picture.isNull()) {
            const QString words = pictureFault(picture.toImage());
            if (!words.isEmpty())
                fault(w, QString(), words);
        }
        if (label->text().isEmpty() || !picture.isNull())
            return;
        QString text = label->text();
        // Rich text is checked only for language and for contrast over the whole room; its layout
        // is not computed here.
        const bool rich = label->textFormat() == Qt::RichText
                          || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        const int m = label->margin();
        const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
        if (rich) {
            QTextDocument doc;
            doc.setHtml(text);
            text = doc.toPlainText();
            const QString lang = languageFault(text);
            if (!lang.isEmpty())
                fault(w, text, lang);
            checkContrast({w, text, toWindow(w, room), !w->isEnabled()});
            return;
        }
        // The label's alignment places a single line of text. TextWordWrap switches addText over
        // to boundingRect.
        int flags = int(label->alignment());
        if (label->wordWrap())
            flags |= Qt::TextWordWrap;
        addText(w, text, room, flags, false);
        return;
    }
    if (auto *check = qobject_cast<QCheckBox *>(w)) {
        QStyleOptionButton o;
        o.initFrom(check);
        o.text = check->text();
        o.icon = check->icon();
        o.iconSize = check->iconSize();
        QRect room = style->subElementRect(QStyle::SE_CheckBoxContents, &o, check);
        // The icon takes its width plus 4 px from the left of the text's room.
        if (!o.icon.isNull())
            room.setLeft(room.left() + o.iconSize.width() + 4);
        addText(w, check->text(), room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, false);
        // The box's tick is checked after the text, so the text's faults are listed first.
        checkStateMarks(w);
        return;
    }
    if (auto *radio = qobject_cast<QRadioButton *>(w)) {
        QStyleOptionButton o;
        o.initFrom(radio);
        o.text = radio->text();
        QRect room = style->subElementRect(QStyle::SE_RadioButtonContents, &o, radio);
        addText(w, radio->text(), room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, false);
        return;
    }
    if (auto *push = qobject_cast<QPushButton *>(w)) {
        if (push->text().isEmpty())
            return;
        QStyleOptionButton o;
        o.initFrom(push);
        o.text = push->text();
        o.icon = push->icon();
        o.iconSize = push->iconSize();
        // Flat and HasMenu change the contents rect that the style gives.
        if (push->isFlat())
            o.features |= QStyleOptionButton::Flat;
        if (push->menu())
            o.features |= QStyleOptionButton::HasMenu;
        QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &o, push);
        if (!o.icon.isNull())
            room.setLeft(room.left() + o.iconSize.width() + 4);
        // The menu arrow takes the indicator's width from the right of the room.
        if (push->menu())
            room.setRight(room.right() - style->pixelMetric(QStyle::PM_MenuButtonIndicator, &o, push));
        // Only a framed button's own rect becomes the margin box. It is cleared right after the
        // call, so no later widget inherits it.
        if (!push->isFlat())
            m_marginBox = push->rect();
        addText(w, push->text(), room, Qt::AlignCenter | Qt::TextShowMnemonic, false);
        m_marginBox = QRect();
        return;
    }
    if (auto *tool = qobject_cast<QToolButton *>(w)) {
        Qt::ToolButtonStyle shape = tool->toolButtonStyle();
        if (shape == Qt::ToolButtonFollowStyle)
            shape = Qt::ToolButtonStyle(style->styleHint(QStyle::SH_ToolButtonStyle, nullptr, tool));
        const bool hasIcon = !tool->icon().isNull();
        if (tool->text().isEmpty() || (shape == Qt::ToolButtonIconOnly && hasIcon))
            return;
        QStyleOptionToolButton o;
        o.initFrom(tool);
        o.toolButtonStyle = shape;
        o.features = QStyleOptionToolButton::None;
        if (tool->popupMode() == QToolButton::MenuButtonPopup && tool->menu())
            o.features |= QStyleOptionToolButton::MenuButtonPopup;
        // The room the style leaves inside the button's frame and padding.
        // Measured around a large content, so that a minimum size of the skin does not count.
        const QSize big(2000, 500);
        // The frame is what the style adds around a content: the size it gives for a 2000 × 500
        // content, less that content. Example: a style that returns 2008 × 506 leaves a frame of 8
        // × 6, so a 60 × 30 button gets a centred inner room of 52 × 24.
        const QSize frame = style->sizeFromContents(QStyle::CT_ToolButton, &o, big, tool) - big;
        const QSize inner(tool->width() - frame.width(), tool->height() - frame.height());
        QRect room(QPoint((tool->width() - inner.width()) / 2, (tool->height() - inner.height()) / 2), inner);
        const QSize icon = tool->iconSize();
        if (hasIcon && shape == Qt::ToolButtonTextBesideIcon)
            room.setLeft(room.left() + icon.width() + 4);
        else if (hasIcon && shape == Qt::ToolButtonTextUnderIcon) {
            // The text stands below the icon and may use the padding down to the border.
            room.setTop(room.top() + icon.height() + 4);
            // Below the icon, the room runs down to 2 px above the button's bottom edge.
            room.setBottom(tool->height() - 2);
        }
        // Several lines: each line on its own.
        const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
        // A button class of our own may place its text its own way: its contrast is read over
        // its whole room.
        m_wholeRoom = tool->metaObject() != &QToolButton::staticMetaObject;
        if (!tool->autoRaise() && !m_wholeRoom)
            m_marginBox = tool->rect();
        // The room is widened by 1 px on every side as slack. Both members are reset after the
        // call so other widgets are measured plainly.
        addText(w, tool->text(), room.adjusted(-1, -1, 1, 1), flags, false);
        m_wholeRoom = false;
        m_marginBox = QRect();
        return;
    }
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        // Every entry of its list is a text of this screen's language.
        for (int i = 0; i < combo->count(); ++i) {
            const QString lang = languageFault(combo->itemText(i));
            if (!lang.isEmpty())
                fault(w, combo->itemText(i), "in its list: " + lang);
        }
        // The open list, read as a window of its own.
        if (combo->isEnabled() && combo->count() > 0) {
            // The list is opened for real and measured by a nested ScreenMeasure with its own
            // grab. Its faults are added to this screen's, and the list is closed again.
            combo->showPopup();
            QWidget *list = combo->view()->window();
            // processEvents lets the popup show and paint before the nested measure grabs it.
            QCoreApplication::processEvents();
            if (list->isVisible()) {
                ScreenMeasure inner(m_texts, m_chinese);
                // The nested measure takes over the elide list and the offline test, so the list's
                // rows follow the same rules.
                inner.m_elides = m_elides;
                inner.m_offline = m_offline;
                m_faults += inner.measure(list, m_screen + " list of " + describe(combo));
            }
            combo->hidePopup();
        }
        // An editable combo box shows its text in a line edit, which is measured as a QLineEdit of
        // its own.
        if (combo->isEditable())
            return;
        QStyleOptionComboBox o;
        o.initFrom(combo);
        o.editable = false;
        o.frame = combo->hasFrame();
        o.currentText = combo->currentText();
        o.currentIcon = combo->itemIcon(combo->currentIndex());
        o.iconSize = combo->iconSize();
        QRect room = style->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, combo);
        if (!o.currentIcon.isNull())
            room.setLeft(room.left() + o.iconSize.width() + 4);
        // A value longer than its field that shows whole as the box's tip is read, not cut.
        const QString current = combo->currentText();
        // A current text wider than the field, which tipAt finds whole at the box's centre, turns
        // fitWidth off so it is not reported as cut.
        const bool tipped = combo->fontMetrics().horizontalAdvance(current) > room.width() + 1
                            && tipAt(combo, combo->rect().center()) == current;
        addText(w, current, room.adjusted(-1, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter, false, !tipped);
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        // An empty field is read for its placeholder, which counts as dimmed and so needs only
        // 3:1.
        const bool placeholder = edit->text().isEmpty();
        const QString text = placeholder ? edit->placeholderText() : edit->text();
        // Password and other echo modes show no readable text.
        if (text.isEmpty() || edit->echoMode() != QLineEdit::Normal)
            return;
        QStyleOptionFrame o;
        o.initFrom(edit);
        o.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, edit) : 0;
        QRect room = style->subElementRect(QStyle::SE_LineEditContents, &o, edit);
        const QMargins m = edit->textMargins();
        room = room.adjusted(m.left() + 2, m.top() + 1, -m.right() - 2, -m.bottom() - 1);
        // A value longer than its field that shows whole as the field's tip is read, not cut.
        const bool tipped = !placeholder && edit->fontMetrics().horizontalAdvance(text) > room.width() + 1
                            && tipAt(edit, edit->rect().center()) == text;
        addText(w, text, room, int(edit->alignment()), placeholder, !tipped);
        // An empty field shows its hint dimmed, not like a value typed in (read without focus:
        // the text cursor is drawn in the text colour).
        if (placeholder && !edit->hasFocus()) {
            // The hint's drawn colour is compared with the palette's text colour. Closer than 40
            // in every channel means it looks like a value typed in.
            const QRgb drawn = textColour(m_shot, toWindow(edit, room) & visibleRect(edit));
            if (distance(drawn, edit->palette().color(QPalette::Text).rgb()) < 40)
                fault(w, text, QStringLiteral("its hint is drawn like a value typed in"));
        }
        return;
    }
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
        // A spin box's text belongs to its inner line edit, so only its arrows are checked here.
        checkStateMarks(spin);
        return;
    }
    if (auto *group = qobject_cast<QGroupBox *>(w)) {
        if (group->title().isEmpty())
            return;
        QStyleOptionGroupBox o;
        o.initFrom(group);
        o.text = group->title();
        o.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        o.textAlignment = group->alignment();
        // The check box sub-control is added for a checkable group, so the label rect the style
        // returns makes room for it.
        if (group->isCheckable())
            o.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect room = style->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, group);
        addText(w, group->title(), room.adjusted(-1, -1, 1, 1), Qt::AlignCenter | Qt::TextShowMnemonic, false);
        return;
    }
    if (auto *tabs = qobject_cast<QTabBar *>(w)) {
        measureTabBar(tabs);
        return;
    }
    // Tested before the item-view branch, because QHeaderView is a QAbstractItemView too.
    if (auto *header = qobject_cast<QHeaderView *>(w)) {
        measureHeader(header);
        return;
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
        measureItemView(view);
        return;
    }
    if (auto *menu = qobject_cast<QMenu *>(w))
        measureMenu(menu);
}

// Measures each visible tab's text inside the text rect the style gives, with the tab's rect as
// the margin box, and checks that a closable tab shows its close mark.
void ScreenMeasure::measureTabBar(QTabBar *bar)
{
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QRect tab = bar->tabRect(i);
        // A tab that lies wholly outside the bar, scrolled away, is skipped.
        if (!(tab & bar->rect()).isValid())
            continue;
        QStyleOptionTab o;
        o.initFrom(bar);
        o.rect = tab;
        o.text = bar->tabText(i);
        o.icon = bar->tabIcon(i);
        o.iconSize = bar->iconSize();
        o.shape = bar->shape();
        o.documentMode = bar->documentMode();
        // Tab buttons narrow the text rect, so their sizes go into the option.
        if (QWidget *b = bar->tabButton(i, QTabBar::RightSide))
            o.rightButtonSize = b->size();
        if (QWidget *b = bar->tabButton(i, QTabBar::LeftSide))
            o.leftButtonSize = b->size();
        const QRect room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &o, bar);
        // The style elides what does not fit; the tab's whole text is what counts.
        m_marginBox = tab;
        // The room is widened 2 px across and 1 px down as slack. A disabled tab counts as dimmed.
        addText(bar, bar->tabText(i), room.adjusted(-2, -1, 2, 1), Qt::AlignCenter | Qt::TextShowMnemonic,
                !bar->isTabEnabled(i));
        m_marginBox = QRect();
        if (bar->tabsClosable()) {
            QWidget *close = bar->tabButton(i, QTabBar::RightSide);
            if (!close)
                close = bar->tabButton(i, QTabBar::LeftSide);
            // The close button is taken from the right side, else from the left. It must exist, be
            // visible and stand out 3:1 over its own rect.
            if (!close || !close->isVisible()
                || drawnTextContrast(m_shot, toWindow(close, close->rect())) < 3.0)
                fault(bar, bar->tabText(i), QStringLiteral("its close mark is not shown"));
        }
    }
}

// Checks each header section that shows in the viewport: its language, whether it is as wide as
// its size hint, and the contrast of its text. The text's ink is placed by the header's default
// alignment within the section less 4 px across and 1 px down. The box is only checked for
// contrast and is never added to m_boxes, so headers take no part in the overlap checks.
void ScreenMeasure::measureHeader(QHeaderView *header)
{
    if (!header->model())
        return;
    const bool across = header->orientation() == Qt::Horizontal;
    auto *view = qobject_cast<QAbstractScrollArea *>(header->parentWidget());
    // Whether the view behind the header can scroll in the header's direction, which lets a
    // section beyond the edge be reached.
    const bool scrolls = view && (across ? view->horizontalScrollBar() : view->verticalScrollBar())->isVisible();
    const int length = across ? header->viewport()->width() : header->viewport()->height();
    // v is a visual index and logicalIndex maps it to the model's section, because sections may
    // have been moved.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical))
            continue;
        const int pos = header->sectionViewportPosition(logical);
        const int size = header->sectionSize(logical);
        // A section of zero size, or one wholly outside the viewport's length, is skipped.
        if (size <= 0 || pos >= length || pos + size <= 0)
            continue;
        const QString text = header->model()->headerData(logical, header->orientation(), Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        QRect section = across ? QRect(pos, 0, size, header->viewport()->height())
                               : QRect(0, pos, header->viewport()->width(), size);
        QWidget *vp = header->viewport();
        const QString lang = languageFault(text);
        if (!lang.isEmpty())
            fault(header, text, lang);
        const int need = header->sectionSizeHint(logical);
        const bool elides = header->parentWidget() && m_elides.contains(header->parentWidget()->objectName());
        // A section narrower than its size hint is cut unless its parent view is listed in
        // m_elides. Example: a section at 300 of size 120 whose hint is 100 ends at 400. In a
        // viewport 380 wide with no scroll bar that way, it is cut by the edge.
        if (across && need > size + 1 && !elides)
            fault(header, text, QStringLiteral("cut: section needs %1 px, has %2").arg(need).arg(size));
        else if (across && pos + qMin(size, need) > length + 1 && !scrolls)
            fault(header, text, QStringLiteral("cut by the view's edge"));
        const QFontMetrics fm = header->fontMetrics();
        const int w = qMin(fm.horizontalAdvance(text), section.width() - 4);
        const QRect ink = QStyle::alignedRect(header->layoutDirection(), header->defaultAlignment(),
                                              QSize(w, fm.height()), section.adjusted(4, 1, -4, -1));
        TextBox box{vp, text, toWindow(vp, ink) & visibleRect(vp), !header->isEnabled()};
        checkContrast(box);
    }
}

// Reads about the first 80 shown texts of a view, walking into expanded tree rows, and checks each
// cell's language, fit, row height and contrast. It then selects one row for a moment to read the
// selection colours. Last, it checks which cells may be dimmed, using m_offline and the disabled
// state.
void ScreenMeasure::measureItemView(QAbstractItemView *view)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    QWidget *vp = view->viewport();
    // In viewport coordinates, the same ones visualRect uses.
    const QRect shown = vp->rect();
    auto *tree = qobject_cast<QTreeView *>(view);
    // A combo box's list is sized by Qt to its widest entry; a view that ends a cut text in an
    // ellipsis and shows it whole as the cell's tip (tipCutTexts) cuts nothing.
    const bool elides = m_elides.contains(view->objectName()) || view->inherits("QComboBoxListView")
                        || (view->textElideMode() != Qt::ElideNone
                            && view->findChild<QObject *>(QStringLiteral("CutTextTips"), Qt::FindDirectChildrenOnly));
    const QStyleOptionViewItem base = viewOptions(view);
    // What each shown cell keeps for the checks done after the walk: its text, its ink in window
    // coordinates and in the viewport, any ForegroundRole colour, the contrast read from the grab,
    // and whether it is disabled.
    struct Cell
    {
        QString text;
        QRect ink;
        QRgb foreground;
        bool hasForeground;
        double ratio;
        bool disabled;
        QModelIndex index;
        QRect inViewport;
    };
    // A view of one column (a tree of names, a list): a name cut at its edge is cut, scroll bar
    // or not.
    int columns = 0;
    // Counts the columns that a tree or table does not hide; for other views every column of the
    // model counts.
    for (int c = 0; c < model->columnCount(view->rootIndex()); ++c)
        if (!(tree && tree->isColumnHidden(c)))
            if (auto *table = qobject_cast<QTableView *>(view); !table || !table->isColumnHidden(c))
                ++columns;
    const bool oneColumn = columns == 1;
    QList<Cell> cells;
    int seen = 0;
    // Recursive over expanded rows. `seen` counts texts read across the whole walk, and no new row
    // starts once it reaches 80, although the row in progress finishes its columns.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        const int rows = model->rowCount(parent);
        for (int r = 0; r < rows && seen < 80; ++r) {
            const QModelIndex first = model->index(r, 0, parent);
            bool rowShown = false;
            for (int c = 0; c < model->columnCount(parent); ++c) {
                const QModelIndex i = model->index(r, c, parent);
                if (tree && tree->isColumnHidden(c))
                    continue;
                if (auto *table = qobject_cast<QTableView *>(view))
                    if (table->isColumnHidden(c) || table->isRowHidden(r))
                        continue;
                const QRect cell = view->visualRect(i);
                // A cell wholly outside the viewport is skipped. A row counts as shown when any
                // one of its cells shows.
                if (!cell.isValid() || !(cell & shown).isValid())
                    continue;
                rowShown = true;
                // A row scrolled half out of the view is read where it shows whole.
                if ((cell & shown).height() < cell.height() * 3 / 4)
                    continue;
                const QString text = i.data(Qt::DisplayRole).toString();
                // A cell with an index widget is drawn by that widget, which is measured on its
                // own.
                if (text.isEmpty() || view->indexWidget(i))
                    continue;
                ++seen;
                const QString lang = languageFault(text);
                if (!lang.isEmpty())
                    fault(view, text, lang);
                QStyleOptionViewItem o = base;
                // The text's whole size on one line: a view that wraps would give its size
                // broken to the cell's width, however many lines the row cannot show.
                o.rect = QRect();
                const QSize need = view->itemDelegate(i)->sizeHint(o, i);
                // The cell's rect is set back for the checks below that use the option.
                o.rect = cell;
                // The cell's own font is used when the model gives one, else the view's font.
                const QFontMetrics fm(i.data(Qt::FontRole).isValid() ? i.data(Qt::FontRole).value<QFont>() : o.font);
                const int textWidth = fm.horizontalAdvance(text.split('\n').first());
                // Only the first line's width counts. need.width() - textWidth is what the
                // delegate adds around the text.
                bool cut = need.width() > cell.width() && textWidth > 0;
                if (cut && (o.features & QStyleOptionViewItem::WrapText)) {
                    // A view that wraps breaks the text between words: it is cut where a word is
                    // wider than the cell's room, or its lines are higher than the cell.
                    const int room = cell.width() - (need.width() - textWidth);
                    // Example: a cell 100 px wide whose hint is 130 for a 110 px text leaves 80 px
                    // for the words. A word wider than 81 px, or wrapped lines taller than the
                    // cell plus 1, is a cut.
                    const QRect lines = fm.boundingRect(QRect(0, 0, qMax(1, room), 100000), Qt::TextWordWrap, text);
                    cut = lines.width() > room + 1 || lines.height() > cell.height() + 1;
                }
                if (!elides && cut)
                    fault(view, text, QStringLiteral("cut: needs %1 px, has %2").arg(need.width()).arg(cell.width()));
                // A row lower than its text's letters: the lines of neighbouring rows run into
                // each other (a row height fixed for a smaller font).
                const int letters = fm.tightBoundingRect(text.split('\n').first()).height();
                // A wrapping view may spread its text over several lines, so its letters are not
                // held to one row's height. Only one of the height and edge faults is reported.
                if (!(o.features & QStyleOptionViewItem::WrapText) && letters > cell.height())
                    fault(view, text, QStringLiteral("cut: %1 px high in a row of %2").arg(letters).arg(cell.height()));
                else if (cell.left() + qMin(need.width(), cell.width()) > shown.right() + 2
                         && (oneColumn ? !view->inherits("QComboBoxListView")
                                       : !elides && !view->horizontalScrollBar()->isVisible()))
                    // An eliding view's ellipsis stands at its column's end: where the column
                    // runs past the view's edge, the name is cut there with none.
                    fault(view, text, elides ? QStringLiteral("cut by the view's edge, with no ellipsis")
                                             : QStringLiteral("cut by the view's edge"));
                // The text's part of the cell: right of its check mark and icon.
                int textLeft = cell.left();
                // A check state takes the indicator's width plus 4 px and an icon its width plus 2
                // px. The text keeps at least 4 px before the cell's right edge.
                if (i.data(Qt::CheckStateRole).isValid())
                    textLeft += view->style()->pixelMetric(QStyle::PM_IndicatorWidth, &o, view) + 4;
                if (!i.data(Qt::DecorationRole).isNull())
                    textLeft += o.decorationSize.width() + 2;
                textLeft = qMin(textLeft, cell.right() - 4);
                QRect ink(textLeft, cell.top() + 1, cell.right() - textLeft, cell.height() - 2);
                // In icon mode the text is the line under the icon, at the bottom of the cell.
                if (qobject_cast<QListView *>(view) && static_cast<QListView *>(view)->viewMode() == QListView::IconMode)
                    ink = QRect(cell.left(), cell.bottom() - fm.height() - 2, cell.width(), fm.height() + 2);
                const QRect inWindow = toWindow(vp, ink & shown) & visibleRect(vp);
                const QVariant fg = i.data(Qt::ForegroundRole);
                // A cell showing 2 px or less across gets 21, the highest ratio, so it never fails
                // contrast.
                Cell entry{text, inWindow, fg.isValid() ? fg.value<QBrush>().color().rgb() : 0u, fg.isValid(),
                           inWindow.width() > 2 ? drawnTextContrast(m_shot, inWindow) : 21.0,
                           !(i.flags() & Qt::ItemIsEnabled) || !view->isEnabled(), i, ink & shown};
                cells << entry;
            }
            // Children are read only for rows that show and are expanded.
            if (rowShown && tree && tree->isExpanded(first))
                walk(first);
        }
    };
    walk(view->rootIndex());
    // A selected row stands out from the selection colour too: the first row that can be
    // selected is selected for a moment and read from the view's own picture.
    QItemSelectionModel *selection = view->selectionModel();
    // Selection changes are made with signals blocked and are undone at once, so the program's
    // handlers do not react. Only the first cell that is enabled, selectable, not yet selected and
    // at least 4 px wide is tried, and the loop stops after it.
    if (selection && view->selectionMode() != QAbstractItemView::NoSelection && view->isEnabled()) {
        for (const Cell &c : qAsConst(cells)) {
            if (c.disabled || !(c.index.flags() & Qt::ItemIsSelectable) || c.inViewport.width() < 4
                || selection->isSelected(c.index))
                continue;
            const QItemSelection before = selection->selection();
            const auto rows = view->selectionBehavior() == QAbstractItemView::SelectRows ? QItemSelectionModel::Rows
                                                                                          : QItemSelectionModel::NoUpdate;
            {
                const QSignalBlocker quiet(selection);
                selection->select(c.index, QItemSelectionModel::ClearAndSelect | rows);
            }
            // The viewport is grabbed on its own while the cell is selected, since m_shot shows
            // the unselected state. update() after restoring lets the view repaint as before.
            const QImage picked = vp->grab(c.inViewport).toImage().convertToFormat(QImage::Format_RGB32);
            {
                const QSignalBlocker quiet(selection);
                selection->select(before, QItemSelectionModel::ClearAndSelect);
            }
            vp->update();
            const double ratio = drawnTextContrast(picked, picked.rect());
            if (ratio < 4.5)
                fault(view, c.text, QStringLiteral("selected: contrast %1:1 (needs 4.5:1)").arg(ratio, 0, 'f', 1));
            break;
        }
    }
    // Only a row that its model says is offline, or that is disabled, may be dimmed (3:1); every
    // other row needs 4.5:1, whatever colour it is drawn in. A disabled row looks disabled: it
    // is not drawn in the colour it would have enabled.
    const QColor enabledText = view->palette().color(QPalette::Active, QPalette::Text);
    for (const Cell &c : qAsConst(cells)) {
        // m_offline, when set, names the rows the model marks offline; such rows may be dimmed
        // like disabled ones.
        const bool dimmed = c.disabled || (m_offline && m_offline(c.index));
        const double least = dimmed ? 3.0 : 4.5;
        if (c.ratio < least)
            fault(view, c.text, QStringLiteral("contrast %1:1 (needs %2:1) at %3,%4")
                                    .arg(c.ratio, 0, 'f', 1).arg(least).arg(c.ink.x()).arg(c.ink.y()));
        if (c.disabled && c.ink.width() > 4) {
            // A disabled cell's ink is compared with the colour it would have when enabled: its
            // ForegroundRole colour, or the palette's active text colour. Under 24 apart in every
            // channel means it looks enabled.
            const QRgb drawn = textColour(m_shot, c.ink);
            const QRgb enabled = c.hasForeground ? c.foreground : enabledText.rgb();
            if (distance(drawn, enabled) < 24)
                fault(view, c.text, QStringLiteral("disabled, but drawn as when enabled"));
        }
    }
}

// Checks each visible text entry for language, width and contrast. It also compares the ink of
// disabled entries with that of enabled ones, read from a grab taken with no entry highlighted.
void ScreenMeasure::measureMenu(QMenu *menu)
{
    // Entries not under the mouse, as the menu draws them now (none selected).
    QAction *active = menu->activeAction();
    // The active action is cleared for the grab, so no entry shows the highlight, and restored
    // right after.
    menu->setActiveAction(nullptr);
    const QImage drawn = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
    menu->setActiveAction(active);
    QList<QPair<QString, QRgb>> disabled;
    QList<QRgb> enabled;
    for (QAction *a : menu->actions()) {
        if (!a->isVisible() || a->isSeparator() || a->text().isEmpty())
            continue;
        // Only the part before a tab counts, since the shortcut stands after it.
        const QString text = withoutMnemonic(a->text().section('\t', 0, 0));
        const QString lang = languageFault(text);
        if (!lang.isEmpty())
            fault(menu, text, lang);
        QRect r = menu->actionGeometry(a);
        const int textWidth = menu->fontMetrics().horizontalAdvance(text);
        if (textWidth > r.width())
            fault(menu, text, QStringLiteral("cut: %1 px wide in %2").arg(textWidth).arg(r.width()));
        checkContrast({menu, text, toWindow(menu, r.adjusted(2, 1, -2, -1)), !a->isEnabled()});
        // Read on entries that show only their text (a check mark or an icon has colours of its own).
        if (a->isCheckable() || !a->icon().isNull())
            continue;
        // The ink of a plain entry is read from the menu's own grab, taken without a highlight.
        const QRgb ink = textColour(drawn, r.adjusted(2, 1, -2, -1));
        if (a->isEnabled())
            enabled << ink;
        else
            disabled << qMakePair(text, ink);
    }
    // Only an entry that cannot be chosen may be dimmed, and it looks so: it is not drawn in the
    // colour of the entries that can.
    const QRgb enabledInk = enabled.isEmpty() ? menu->palette().color(QPalette::Active, QPalette::WindowText).rgb()
                                              : enabled.first();
    for (const auto &d : qAsConst(disabled))
        if (distance(d.second, enabledInk) < 24)
            fault(menu, d.first, QStringLiteral("disabled, but drawn as when enabled"));
}

// For a check box: its indicator must lie inside the box, change visibly between checked and
// unchecked, and stand out 3:1. Its state is toggled with signals blocked and then restored. For a
// spin box with arrows that is not read-only: each arrow must be at least 3 × 3 and stand out 3:1.
void ScreenMeasure::checkStateMarks(QWidget *w)
{
    if (auto *check = qobject_cast<QCheckBox *>(w)) {
        QStyleOptionButton o;
        o.initFrom(check);
        const QRect indicator = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &o, check);
        if (indicator.width() < 4)
            return;
        if (!check->rect().contains(indicator))
            fault(w, check->text(), QStringLiteral("its box is cut: a %1x%2 box in %3x%4")
                                        .arg(indicator.width()).arg(indicator.height())
                                        .arg(check->width()).arg(check->height()));
        // Two grabs of the indicator alone, one in each state, are compared pixel by pixel.
        const QImage now = check->grab(indicator).toImage().convertToFormat(QImage::Format_RGB32);
        QImage other;
        {
            const QSignalBlocker quiet(check);
            const Qt::CheckState state = check->checkState();
            check->setCheckState(state == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            other = check->grab(indicator).toImage().convertToFormat(QImage::Format_RGB32);
            check->setCheckState(state);
        }
        int differing = 0;
        for (int y = 0; y < now.height() && y < other.height(); ++y)
            for (int x = 0; x < now.width() && x < other.width(); ++x)
                differing += distance(now.pixel(x, y), other.pixel(x, y)) > 40;
        // At least an eighth of the indicator's pixels must change by more than 40 in some
        // channel. Example: a 16 × 16 box needs 32 changed pixels.
        if (differing < indicator.width() * indicator.height() / 8)
            fault(w, check->text(), QStringLiteral("its tick is not shown (%1 pixels change)").arg(differing));
        // Grown by 2 px, so the background around the box is part of the rect read.
        const QRect box = toWindow(check, indicator).adjusted(-2, -2, 2, 2);
        if (drawnTextContrast(m_shot, box) < 3.0 && check->isEnabled())
            fault(w, check->text(), QStringLiteral("its box does not stand out"));
        return;
    }
    auto *spin = qobject_cast<QAbstractSpinBox *>(w);
    if (!spin || spin->buttonSymbols() == QAbstractSpinBox::NoButtons || spin->isReadOnly())
        return;
    QStyleOptionSpinBox o;
    o.initFrom(spin);
    o.buttonSymbols = spin->buttonSymbols();
    o.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxEditField;
    o.frame = spin->hasFrame();
    // The option is built by hand with both steps enabled, to ask the style for the two arrows'
    // rects.
    o.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    for (auto part : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
        const QRect r = spin->style()->subControlRect(QStyle::CC_SpinBox, &o, part, spin);
        // An arrow a scroll area shows only in part is read where it is scrolled into view; a
        // parent that cuts the box is the cut check's finding.
        if (r.width() >= 3 && r.height() >= 3 && (toWindow(spin, r) & visibleRect(spin)) != toWindow(spin, r))
            continue;
        // An arrow under 3 × 3, or one standing out less than 3:1, counts as not shown.
        if (r.width() < 3 || r.height() < 3 || drawnTextContrast(m_shot, toWindow(spin, r)) < 3.0)
            fault(w, QString(), part == QStyle::SC_SpinBoxUp ? QStringLiteral("its up arrow is not shown")
                                                             : QStringLiteral("its down arrow is not shown"));
    }
}

// True when both the left and top edges of a cell show. Along the middle third of each edge, every
// third place is read. The place counts when a pixel within 2 px of the edge contrasts at least
// 3:1 with the pixel 5 px inside. Two thirds of the places read must count.
bool cellFrameShown(const QImage &image, const QRect &cell)
{
    auto edgeShown = [&](bool left) {
        int shown = 0, read = 0;
        // Example: a 90 px tall cell at top 0 reads its left edge at y 30, 33 and so on up to 57,
        // which is ten places. Seven of them must show the edge.
        const int from = (left ? cell.top() : cell.left()) + (left ? cell.height() : cell.width()) / 3;
        const int to = from + (left ? cell.height() : cell.width()) / 3;
        for (int along = from; along < to; along += 3) {
            const QPoint inside = left ? QPoint(cell.left() + 5, along) : QPoint(along, cell.top() + 5);
            if (!image.rect().contains(inside))
                continue;
            ++read;
            for (int across = -2; across <= 2; ++across) {
                const QPoint edge = left ? QPoint(cell.left() + across, along) : QPoint(along, cell.top() + across);
                if (image.rect().contains(edge) && contrastRatio(image.pixel(edge), image.pixel(inside)) >= 3.0) {
                    ++shown;
                    break;
                }
            }
        }
        return read > 0 && shown * 3 >= read * 2;
    };
    return edgeShown(true) && edgeShown(false);
}

// Checks a box drawn over a page. `page` gives what lies around and under the box, and `shot`
// gives the box as drawn, in the same coordinates. The box's outer pixels must stand out 3:1 from
// the page just beyond them, at 90% of at least 20 places read. Its inside must also differ from
// the page's background by at least 1.25:1.
QStringList boxOverPageFaults(const QImage &page, const QImage &shot, const QRect &box, const QString &screen)
{
    QStringList faults;
    int read = 0, framed = 0;
    // `edge` lies on the box's outermost pixels, `out` points away from the box.
    auto probe = [&](const QPoint &edge, const QPoint &out) {
        // A 7 × 7 square centred 6 px outside the edge. Example: an edge point (50,10) with out
        // (0,-1) reads the square from (47,1) to (53,7).
        const QRect beyond = QRect(edge + out * 3 - QPoint(3, 3), QSize(7, 7)).translated(out * 3);
        if (!page.rect().contains(beyond) || !shot.rect().contains(edge - out * 3))
            return;
        ++read;
        const QRgb around = backgroundColour(page, beyond);
        // The box's own pixels 0 to 2 inward are tried; one that stands out is enough.
        for (int in = 0; in < 3; ++in)
            if (contrastRatio(shot.pixel(edge - out * in), around) >= 3.0) {
                ++framed;
                return;
            }
    };
    // Sides are read every 3 px, keeping 6 px away from each corner.
    for (int x = box.left() + 6; x < box.right() - 6; x += 3) {
        probe(QPoint(x, box.top()), QPoint(0, -1));
        probe(QPoint(x, box.bottom()), QPoint(0, 1));
    }
    for (int y = box.top() + 6; y < box.bottom() - 6; y += 3) {
        probe(QPoint(box.left(), y), QPoint(-1, 0));
        probe(QPoint(box.right(), y), QPoint(1, 0));
    }
    // Example: 40 places read need 36 that stand out. With fewer than 20 places read, the box is
    // reported whatever the count.
    if (read < 20 || framed * 10 < read * 9)
        faults << screen + QStringLiteral(": the box's edge stands out from the page at %1 of %2 places").arg(framed).arg(read);
    const QRect inside = box.adjusted(6, 6, -6, -6);
    const QRgb own = backgroundColour(shot, inside);
    const QRgb under = backgroundColour(page, inside);
    if (contrastRatio(own, under) < 1.25)
        faults << screen + QStringLiteral(": the box has the page's background (%1 over %2, needs 1.25:1)")
                               .arg(QColor(own).name(), QColor(under).name());
    return faults;
}

namespace {

// The extent of what differs clearly from `background` in the picture.
QRect inkExtent(const QImage &image, QRgb background)
{
    // The empty rect grows by union with each pixel more than 40 from the background; a picture
    // with no such pixel gives an empty rect.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (distance(image.pixel(x, y), background) > 40)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

} // namespace

// Checks icon-only buttons of a window against a grab of it. The icon's middle must stand out 3:1,
// at least 60% of the icon's inked width must show, and a checkable button must look different
// when checked. Check boxes, radio buttons and buttons that are or sit on a CTitleBar are skipped.
QStringList iconButtonFaults(QWidget *window, const QImage &shot, const QString &screen)
{
    QStringList faults;
    const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons) {
        if (!b->isVisibleTo(window) || !standsIn(b, window) || b->icon().isNull() || b->width() < 6
            || qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b) || b->inherits("CTitleBar")
            || (b->parentWidget() && b->parentWidget()->inherits("CTitleBar")))
            continue;
        auto *tool = qobject_cast<QToolButton *>(b);
        const bool iconOnly = b->text().isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly);
        if (!iconOnly)
            continue;
        // A line edit's clear button shows only over a text.
        if (auto *edit = qobject_cast<QLineEdit *>(b->parentWidget()))
            if (edit->text().isEmpty())
                continue;
        const QString name = QStringLiteral("%1: button \"%2\"")
                                 .arg(screen, b->toolTip().isEmpty() ? b->objectName() : b->toolTip());
        // The button's rect in window coordinates, which is where `shot` shows it.
        const QRect r(b->mapTo(window, QPoint()), b->size());
        // Read where the icon stands: the middle of the button, not its frame.
        if (drawnTextContrast(shot, r.adjusted(r.width() / 5, r.height() / 5, -r.width() / 5, -r.height() / 5)) < 3.0)
            faults << name + QStringLiteral(": its icon does not stand out");
        const QImage drawn = shot.copy(r & shot.rect());
        const QRgb background = backgroundColour(shot, r);
        // The icon alone, painted on the button's background, shows how wide its ink should be.
        QImage own(b->iconSize(), QImage::Format_RGB32);
        own.fill(background);
        {
            QPainter p(&own);
            p.drawPixmap(0, 0, b->icon().pixmap(b->iconSize()));
        }
        const QRect need = inkExtent(own, background), seen = inkExtent(drawn, background);
        // Icons inked narrower than 8 px are not judged. Example: an icon inked 16 px wide must
        // show at least 10 px, since 16 × 6 / 10 = 9.6.
        if (need.width() >= 8 && seen.width() * 10 < need.width() * 6)
            faults << name + QStringLiteral(": its icon is drawn %1 px wide of its %2").arg(seen.width()).arg(need.width());
        if (!b->isCheckable())
            continue;
        QButtonGroup *group = b->group();
        const QSignalBlocker quietButton(b);
        const QSignalBlocker quietGroup(group);
        const bool exclusive = group && group->exclusive();
        // Exclusivity is lifted so this button can be unchecked on its own, and signals are
        // blocked so toggling it twice has no effect elsewhere. Both are restored before the
        // comparison.
        if (exclusive)
            group->setExclusive(false);
        const QImage now = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
        b->setChecked(!b->isChecked());
        const QImage other = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
        b->setChecked(!b->isChecked());
        if (exclusive)
            group->setExclusive(true);
        int differing = 0;
        for (int y = 0; y < now.height() && y < other.height(); ++y)
            for (int x = 0; x < now.width() && x < other.width(); ++x)
                differing += distance(now.pixel(x, y), other.pixel(x, y)) > 40;
        // A tenth of the button's pixels must change by more than 40 in some channel.
        if (differing < now.width() * now.height() / 10)
            faults << name + QStringLiteral(": being checked does not show (%1 pixels change)").arg(differing);
    }
    return faults;
}

// True when the widget, or an ancestor up to the window, draws a picture: a listed picture name,
// the video frame, the corsettPicture property, a label pixmap or an icon-mode list. It is also
// true when the widget's visible rect lies wholly inside one of the pictures collected in measure.
bool ScreenMeasure::showsPicture(QWidget *w) const
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        // The stand-in SDK marks the widgets its streams draw into ("corsettPicture").
        if (m_pictures.contains(p->objectName()) || p->objectName() == QLatin1String("VideoInnerFrame")
            || p->property("corsettPicture").toBool())
            return true;
        if (auto *label = qobject_cast<QLabel *>(p))
            if (!label->pixmap(Qt::ReturnByValue).isNull())
                return true;
        if (auto *list = qobject_cast<QListView *>(p))
            if (list->viewMode() == QListView::IconMode)
                return true;
        // Ancestors beyond the measured window are not consulted.
        if (p == m_window)
            break;
    }
    // A caption standing on a picture (a title over a preview of the video) is part of it.
    const QRect r = visibleRect(w);
    for (const QRect &picture : m_pictureRects)
        if (!r.isEmpty() && picture.contains(r))
            return true;
    return false;
}

// On a dark skin, finds light-grey strips at least 40 px long and 2 px thick, across or down,
// outside pictures and button icons. It merges strips within 2 px of each other into areas and
// reports at most six.
void ScreenMeasure::checkLightAreas()
{
    if (!m_dark)
        return;
    const int width = m_shot.width(), height = m_shot.height();
    // One flag per pixel, row after row, at index y × width + x.
    QVector<char> light(width * height, 0);
    for (int y = 0; y < height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(m_shot.constScanLine(y));
        for (int x = 0; x < width; ++x)
            light[y * width + x] = lightGrey(line[x]);
    }
    // Pictures (a video, an icon, a preview) may be light.
    QList<QWidget *> widgets{m_window};
    widgets += m_window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisible() || !standsIn(w, m_window))
            continue;
        QRect r;
        // A picture clears its whole visible rect. A button's icon clears a column 4 px wider than
        // the icon down the full height of the button, and a row 4 px higher than the icon and up
        // to 12 px wider.
        if (showsPicture(w)) {
            r = visibleRect(w);
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // The icon of a button, centred in it or standing over its text.
            if (!b->icon().isNull()) {
                const QSize icon = b->iconSize();
                r = toWindow(w, QRect(QPoint(qMax(0, (w->width() - icon.width()) / 2) - 2, 0),
                                      QSize(icon.width() + 4, w->height())));
                r |= toWindow(w, QRect(QPoint(0, qMax(0, (w->height() - icon.height()) / 2) - 2),
                                       QSize(qMin(w->width(), icon.width() + 12), icon.height() + 4)));
            }
        }
        // Clipped to the grab, so the flag indices stay inside the vector.
        r &= m_shot.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                light[y * width + x] = 0;
    }
    auto at = [&](int x, int y) { return light[y * width + x] != 0; };
    // Strips at least 40 pixels long and two thick, across and down: a background, a gradient
    // or a border drawn for a light skin; a text's strokes are shorter.
    const int least = 40;
    QList<QRect> runs;
    for (int y = 0; y + 1 < height; ++y)
        for (int x = 0; x < width;) {
            int end = x;
            // A run needs rows y and y + 1 both light at each x. x then jumps past the run, or
            // moves on by one when no run starts there.
            while (end < width && at(end, y) && at(end, y + 1))
                ++end;
            if (end - x >= least)
                runs << QRect(x, y, end - x, 2);
            x = qMax(end, x + 1);
        }
    for (int x = 0; x + 1 < width; ++x)
        for (int y = 0; y < height;) {
            int end = y;
            while (end < height && at(x, end) && at(x + 1, end))
                ++end;
            if (end - y >= least)
                runs << QRect(x, y, 2, end - y);
            y = qMax(end, y + 1);
        }
    QList<QRect> areas;
    // Each strip absorbs every area within 2 px of it, so a chain of strips ends as one area.
    for (const QRect &run : qAsConst(runs)) {
        QRect merged = run;
        for (int i = areas.size() - 1; i >= 0; --i)
            if (areas.at(i).adjusted(-2, -2, 2, 2).intersects(merged))
                merged |= areas.takeAt(i);
        areas << merged;
    }
    int reported = 0;
    for (const QRect &a : qAsConst(areas)) {
        // Reports stop after six areas, so one large light region does not flood the list.
        if (++reported > 6)
            break;
        // The fault is laid on the child under the area's centre, else on the window.
        QWidget *owner = m_window->childAt(a.center());
        if (!owner)
            owner = m_window;
        fault(owner, QString(), QStringLiteral("light area %1x%2 at %3,%4 on the dark skin")
                                    .arg(a.width()).arg(a.height()).arg(a.x()).arg(a.y()));
    }
}

// A control inside the window whose visible part is more than 1 px smaller than itself is cut. A
// control inside a scroll area's viewport is skipped, since the operator scrolls to it. A slider,
// other than a scroll bar, that comes within 3 px of the window's side is reported too.
void ScreenMeasure::checkCut(QWidget *w)
{
    const bool control = (qobject_cast<QAbstractSlider *>(w) && !qobject_cast<QScrollBar *>(w))
                         || qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
                         || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w);
    // Line edits and buttons inside spin boxes and combo boxes belong to those boxes and are
    // skipped.
    if (!control || w == m_window || qobject_cast<QAbstractSpinBox *>(w->parentWidget())
        || qobject_cast<QComboBox *>(w->parentWidget()))
        return;
    // The contents of a scrolling view are scrolled to.
    for (QWidget *p = w->parentWidget(); p && p != m_window; p = p->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget()))
            if (area->viewport() == p)
                return;
    const QRect whole = toWindow(w, w->rect());
    const QRect seen = visibleRect(w);
    // A slider's groove that runs into the window's edge has no end to see.
    if (qobject_cast<QAbstractSlider *>(w) && (seen.left() < 3 || seen.right() > m_window->width() - 4))
        fault(w, QString(), QStringLiteral("reaches the window's edge at %1: its end looks cut").arg(seen.left() < 3 ? 0 : m_window->width()));
    // Example: a 100 × 30 button showing 90 × 30 is cut; one showing 99 × 29 is within the pixel
    // of slack.
    if (seen.width() < whole.width() - 1 || seen.height() < whole.height() - 1) {
        const auto *b = qobject_cast<QAbstractButton *>(w);
        fault(w, b ? b->text() : QString(), QStringLiteral("cut: shows %1x%2 of its %3x%4")
                                              .arg(seen.width()).arg(seen.height()).arg(whole.width()).arg(whole.height()));
    }
}

// A textless push or tool button whose middle, a fifth in from each side, shows fewer than 3
// pixels more than 40 from its own background is empty. A button whose middle has its parent's
// background is not drawn as a box and passes. Buttons under 8 px either way are skipped.
void ScreenMeasure::checkEmpty(QWidget *w)
{
    auto *button = qobject_cast<QAbstractButton *>(w);
    if (!button || qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w) || !button->text().trimmed().isEmpty()
        || !w->mask().isEmpty() // a shaped button (a sector of a direction pad): checkNeighbours
        || w->inherits("QTableCornerButton")) // where a table's headers meet: drawn as a header cell
        return;
    const QRect whole = visibleRect(w);
    if (whole.width() < 8 || whole.height() < 8)
        return;
    // Away from its frame: what the button shows.
    const QRect inner = whole.adjusted(whole.width() / 5, whole.height() / 5, -whole.width() / 5, -whole.height() / 5);
    const QRgb back = backgroundColour(m_shot, inner);
    // A button that draws nothing at all (a clear mark faded out) is no box on the screen.
    QWidget *parent = w->parentWidget();
    const QRgb outside = parent ? backgroundColour(m_shot, visibleRect(parent)) : back;
    // Closer than 6 in every channel to the parent's background means no box shows, so there is
    // nothing to report.
    if (distance(outside, back) < 6)
        return;
    int marks = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            marks += distance(m_shot.pixel(x, y), back) > 40;
    if (marks < 3)
        fault(w, button->toolTip(), QStringLiteral("an empty button: it shows no text and no icon"));
}

void ScreenMeasure::checkMargins(QWidget *w, const QRect &ink, const QRect &box, const QString &text)
{
    // The ink of the text in widget coordinates, the box it is drawn in (a button, a tab).
    if (ink.width() < 4)
        return;
    // The ink needs 3 px from each side of its box. Example: ink from x 2 to 50 in a box from 0 to
    // 60 leaves 2 px on the left, which is a fault.
    if (ink.left() < box.left() + 3 || ink.right() > box.right() - 3)
        fault(w, text, QStringLiteral("touches the edge of its box (%1 px and %2 px left)")
                           .arg(ink.left() - box.left()).arg(box.right() - ink.right()));
}

namespace {

bool isControl(QWidget *w)
{
    // Sliders other than scroll bars, combo boxes, line edits, spin boxes, and buttons other than
    // check boxes and radio buttons.
    return (qobject_cast<QAbstractSlider *>(w) && !qobject_cast<QScrollBar *>(w)) || qobject_cast<QComboBox *>(w)
           || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w)
           || (qobject_cast<QAbstractButton *>(w) && !qobject_cast<QCheckBox *>(w) && !qobject_cast<QRadioButton *>(w));
}

} // namespace

// Compares labels' text boxes with the controls beside them, finds empty views that scroll
// sideways, reads shaped buttons for a mark and checks that video grid cells show a frame. It
// relies on m_boxes being filled by measure first.
void ScreenMeasure::checkNeighbours()
{
    QList<QWidget *> controls, views, shaped, cells;
    for (QWidget *w : m_window->findChildren<QWidget *>()) {
        if (!w->isVisible() || !standsIn(w, m_window) || visibleRect(w).isEmpty())
            continue;
        if (isControl(w) && !qobject_cast<QAbstractSpinBox *>(w->parentWidget())
            && !qobject_cast<QComboBox *>(w->parentWidget()))
            controls << w;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            if (!b->mask().isEmpty() && b->isEnabled())
                shaped << w;
        if (qobject_cast<QAbstractItemView *>(w))
            views << w;
        if (w->inherits("CVideoWidget"))
            cells << w;
    }
    // A caption keeps a few pixels from the control it names: a text that runs into a slider's
    // groove or a field's frame reads as part of it.
    for (const TextBox &b : qAsConst(m_boxes)) {
        if (!qobject_cast<QLabel *>(b.widget) || b.ink.width() < 4)
            continue;
        for (QWidget *c : qAsConst(controls)) {
            if (c->isAncestorOf(b.widget) || b.widget->isAncestorOf(c))
                continue;
            const QRect r = visibleRect(c);
            // across is the number of rows text and control share. The control must cover at least
            // half the text's height to count as standing beside it.
            const int across = qMin(b.ink.bottom(), r.bottom()) - qMax(b.ink.top(), r.top()) + 1;
            if (across < b.ink.height() / 2)
                continue;
            // gap is the number of pixels between them sideways, or -1 when they overlap across.
            // Example: ink ending at x 99 and a control starting at 102 leave a gap of 2, which is
            // a fault.
            const int gap = r.left() > b.ink.right() ? r.left() - b.ink.right() - 1
                            : r.right() < b.ink.left() ? b.ink.left() - r.right() - 1 : -1;
            if (gap >= 0 && gap < 4)
                fault(b.widget, b.text, QStringLiteral("touches %1 (%2 px apart)").arg(describe(c)).arg(gap));
        }
    }
    // A view with no rows has nothing to scroll to.
    for (QWidget *w : qAsConst(views)) {
        auto *view = static_cast<QAbstractItemView *>(w);
        // Only a view whose root has no rows at all and shows a horizontal scroll bar is reported.
        if (view->model() && view->model()->rowCount(view->rootIndex()) == 0 && view->horizontalScrollBar()->isVisible())
            fault(w, QString(), QStringLiteral("scrolls sideways with no rows in it"));
    }
    // A shaped button shows its mark (an arrow) inside its shape, standing out 3:1.
    for (QWidget *w : qAsConst(shaped)) {
        QRegion shape = w->mask().translated(w->mapTo(m_window, QPoint())) & visibleRect(w);
        // Away from the shape's edge, where a neighbour's colour may bleed in.
        shape &= shape.translated(3, 0) & shape.translated(-3, 0) & shape.translated(0, 3) & shape.translated(0, -3);
        QHash<QRgb, int> counts;
        for (const QRect &r : shape)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (m_shot.rect().contains(x, y))
                        ++counts[m_shot.pixel(x, y) | 0xff000000u];
        QRgb back = 0;
        int most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most)
                most = it.value(), back = it.key();
        int marks = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (contrastRatio(it.key(), back) >= 3.0)
                marks += it.value();
        if (marks < 12)
            fault(w, static_cast<QAbstractButton *>(w)->toolTip(),
                  QStringLiteral("a shaped button shows no mark (%1 pixels stand out 3:1)").arg(marks));
    }
    // Every window of a video grid shows as a cell, with or without video.
    for (QWidget *w : qAsConst(cells)) {
        const QRect r = visibleRect(w);
        // Only cells that show whole and are at least 30 × 30 are read.
        if (r.size() != w->size() || r.width() < 30 || r.height() < 30)
            continue;
        if (!cellFrameShown(m_shot, r))
            fault(w, QString(), QStringLiteral("a window of the grid shows no frame at %1,%2").arg(r.x()).arg(r.y()));
    }
}

} // namespace clienttest
