#pragma once
// The TV wall scheme as a picture: one box per device placed in a DecoderPreProgram, coloured by
// its online state. In edit mode devices are dropped from the device lists (node kind 2), boxes
// are moved and resized with eight handles and may not overlap; each change is written into the
// scheme's window entry.
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsWidget>
#include <QMap>
#include <QPointer>

#include "textroom.h"

struct DecoderPreProgram;
struct PreProgramWnd;
class CDecoderItem;

// One resize handle of a box; index 0 top middle, then clockwise to 7 top left.
class EResizeFocus : public QGraphicsRectItem
{
public:
    enum { Type = QGraphicsItem::UserType + 1 };
    EResizeFocus(int index, QGraphicsItem *parent);
    EResizeFocus(double size, int index, QGraphicsItem *parent);

    int type() const override { return Type; }
    int index() const { return m_index; }
    // Places the handle on its parent box's edge.
    void updatePosition();
    Qt::CursorShape cursorShape() const;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    int m_index;
    double m_size;
};

class CDecoderItem : public QGraphicsWidget
{
    Q_OBJECT
public:
    enum { Type = QGraphicsItem::UserType + 100 };
    explicit CDecoderItem(QGraphicsItem *parent = nullptr);
    explicit CDecoderItem(const QString &title, QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return Type; }
    virtual QStringList mimeTypes() const;

    // Takes the entry's device name, state colour, size and place.
    void setWindow(PreProgramWnd *window);
    // Whether the organisation or this workstation's device list holds the device of the id:
    // scheme entries are shared, the device list's ids are this workstation's own.
    static bool isListedHere(const QString &id);
    // The name a box shows for the device of the id (a device of neither says so).
    static QString titleFor(const QString &id);
    // The id under which the organisation or this workstation's device list holds the device an
    // entry names, or empty when neither does. An entry that carries its decoder's address is
    // found by that address (another workstation's list may give it another id), or where no
    // device here has it, by its id whose device had it before the address was changed here; its
    // id naming a device of another address here names none. A device of the id leaving is taken
    // as gone.
    static QString deviceHere(const PreProgramWnd &entry, const QString &leaving = QString());
    // The name a box shows for the entry: its device's here, or words saying it is not listed.
    static QString titleFor(const PreProgramWnd &entry, const QString &leaving = QString());
    // The entry's decoder named in a sentence (a merge question): its device's name here, else
    // the entry's id, with the address it was placed with.
    static QString nameFor(const PreProgramWnd &entry);
    // An entry that finds its decoder by an address the decoder had before it was changed here
    // takes the address it has now (true then), by which other workstations find it too.
    static bool takeCurrentAddress(PreProgramWnd &entry);
    // The device of the entry here (deviceHere), or empty: the device the box acts on.
    QString deviceHere() const { return m_window ? deviceHere(*m_window) : QString(); }
    PreProgramWnd *window() const { return m_window; }
    void setTitle(const QString &title)
    {
        m_title = title;
        setToolTip(plainTip(title));
    }
    QString title() const { return m_title; }
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }
    void setStatusColor(QRgb color) { m_statusColor = color; }
    QRgb statusColor() const { return m_statusColor; }
    double margin() const { return m_margin; }
    // Where the title is drawn (item coordinates), and the font it is drawn in from `base`.
    QRectF titleRect() const;
    QFont titleFont(const QFont &base) const;
    // The title as drawn in that font: whole, or cut with an ellipsis where the box is too small.
    QString shownTitle(const QFont &base) const;
    const QList<EResizeFocus *> &handles() const { return m_handles; }

signals:
    // The box itself: its window() names its entry, its deviceHere() what acts.
    void doubleClicked(CDecoderItem *box);
    void rightClicked(CDecoderItem *box);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void init();
    bool outlineCollides() const;

    double m_width = 100;
    double m_height = 80;
    double m_margin = 6;
    int m_mode = 0;
    QList<EResizeFocus *> m_handles;
    EResizeFocus *m_pressedHandle = nullptr;
    QPointF m_lastPos;
    QGraphicsRectItem *m_outline = nullptr;
    QString m_title;
    bool m_editable = false;
    PreProgramWnd *m_window = nullptr;
    QRgb m_statusColor = qRgb(127, 127, 127);
};

class QTVWallScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit QTVWallScene(QObject *parent = nullptr);

    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    void loadProgram(DecoderPreProgram *program);
    DecoderPreProgram *program() const { return m_program; }
    // A box is named by its entry (entryId and the address it was placed with), the scheme's
    // own: the id the placing workstation's list gives the decoder, which need not name it here.
    // The device a box acts on here is its deviceHere(), none where that is empty; two boxes may
    // find one device, and two workstations' decoders may share an id (each has its box).
    // Takes the box and every entry of its decoder (its id and address) out of the program: the
    // operator's removal in edit mode.
    bool removeDecoder(CDecoderItem *box);
    // The first box of an entry of that id.
    CDecoderItem *box(const QString &entryId) const;
    QList<CDecoderItem *> boxes() const { return m_items; }
    virtual QStringList mimeTypes() const;

public slots:
    void clear();
    void onDecoderStatusChanged(QString decId, int nstatus);
    void onTitleChanged(QString id, QString title);
    // A device removed from this workstation's list (told before it goes): the schemes are
    // shared, so its boxes stay and say it is not listed here.
    void onMatrixDeviceRemoved(QString id);
    // Every box finds its device again and takes its name (a device list that followed another
    // writer, a device added or edited).
    void refreshTitles();

signals:
    // The box clicked: its deviceHere() says what acts. A slot that runs a nested loop holds
    // it in a QPointer: the schemes read again meanwhile take it away.
    void doubleClicked(CDecoderItem *box);
    void rightClicked(CDecoderItem *box);

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;

private:
    void addBox(CDecoderItem *box);
    // The first place at or after the wanted one (to the right, then lower) where a box of that
    // size overlaps no box; false when the scene has none.
    bool freePlace(QRect &place) const;

    DecoderPreProgram *m_program = nullptr;
    bool m_dragAccepted = false;
    bool m_editable = false;
    // One box per decoder an entry names (its id and its address), in the entries' order.
    QList<CDecoderItem *> m_items;
};
