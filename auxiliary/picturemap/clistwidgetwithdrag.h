#pragma once
// A list whose entries (each standing for an element of the e-map document) are dragged onto
// a map, and the drag payload that carries the entry within the program.
#include <QListWidget>
#include <QMimeData>
#include <QPoint>
#include <QStringList>

class TiXmlElement;

class CMyListWidgetItem : public QListWidgetItem
{
public:
    explicit CMyListWidgetItem(const QString &text = QString(), TiXmlElement *element = nullptr,
                               QListWidget *list = nullptr)
        : QListWidgetItem(text, list, QListWidgetItem::UserType + 1), m_element(element) {}
    TiXmlElement *element() const { return m_element; }
    void setElement(TiXmlElement *element) { m_element = element; }

private:
    TiXmlElement *m_element;
};

class MyMimeData : public QMimeData
{
    Q_OBJECT
public:
    MyMimeData() : m_formats({QStringLiteral("mydata")}) {}
    void setItem(CMyListWidgetItem *item) { m_item = item; }
    CMyListWidgetItem *item() const { return m_item; }
    bool hasFormat(const QString &mimeType) const override
    {
        return m_formats.contains(mimeType) || QMimeData::hasFormat(mimeType);
    }

private:
    CMyListWidgetItem *m_item = nullptr;
    QStringList m_formats;
};

class CListWidgetWithDrag : public QListWidget
{
    Q_OBJECT
public:
    explicit CListWidgetWithDrag(QWidget *parent = nullptr) : QListWidget(parent) {}
    QPoint dragStartPos() const { return m_dragStartPos; }
    // The payload the drag of the current entry carries (owned by the caller), or null.
    MyMimeData *makeMimeData() const;

signals:
    void itemRclicked(CMyListWidgetItem *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void performDrag();

    QPoint m_dragStartPos;
};
