#pragma once
// Row of large tool items (icon, title, tip line) of a start page; clicks report the item id.
#include <QFrame>
#include <QMap>
#include <QToolButton>
#include <QVariant>

class QHBoxLayout;
class QLabel;

class CToolPanelItem : public QToolButton
{
    Q_OBJECT
public:
    static constexpr int IdRole = Qt::UserRole + 9;

    explicit CToolPanelItem(const QString &title, QWidget *parent = nullptr);

    void setComment(const QString &comment);
    QString comment() const;
    QString title() const;
    void setData(int role, const QVariant &value);
    QVariant data(int role) const;
    // The height its title, icon and tip need one above the other (0 before it is laid out).
    int neededHeight() const { return m_need; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The size a label's text takes wrapped within `width`: every measure of the item.
    virtual QSize wrappedSize(const QLabel *label, int width) const;

private:
    void balanceLines();

    QLabel *m_title;
    QLabel *m_comment;
    QMap<int, QVariant> m_roles;
    int m_need = 0;
    QString m_measuredFor; // width, fonts and texts of the last measure
};

class CToolPanel : public QFrame
{
    Q_OBJECT
public:
    explicit CToolPanel(QWidget *parent = nullptr);

    CToolPanelItem *addItem(const QIcon &icon, const QString &title, int id);
    // The tip key shown under the title of an item, empty for ids without one.
    static QString tipKey(int id);
    // Every item 250 px high, or as high as the item that needs most.
    void fitItems();
    // Every item 145 px wide, or wider as far as its letters draw larger (120 or 144 DPI) and
    // the panel has room; the panel asks for no more than 145 px an item.
    void fitWidths();
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

signals:
    void itemClicked(int id);
    void itemHovered(int id);

public slots:
    void onItemClicked();
    void onItemHovered();

private:
    QList<CToolPanelItem *> items() const;

    QHBoxLayout *m_layout;
};
