#pragma once
// The per-channel arming editor of the alarm configuration page: one row per video channel
// and alarm input of a device, a day/night/none choice per alarm type, and the linkage editor
// opened under the pressed row.
#include <QComboBox>
#include <QFrame>
#include <QMap>
#include <QScrollArea>

#include "cdrawerbox.h"

class CAlarmLinkPanel;
class DeviceAlarmEnable;
class QLabel;

class CMyComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent *event) override;
};

class CAlarmDefinedUnit : public QFrame
{
    Q_OBJECT
public:
    CAlarmDefinedUnit(int type, QWidget *parent);
    void setCurrentIndex(int value);
    int type() const { return m_type; }
    CMyComboBox *choice() const { return m_choice; }
    QLabel *label() const { return m_label; }
    static QString labelText(int type);

signals:
    void definedStatusChanged(int nType, int nTime);

public slots:
    void onCmbCurrentChanged(int nIndex);

private:
    int m_type;
    QLabel *m_label;
    CMyComboBox *m_choice;
};

class CAlarmChnlDefinedUint : public CDrawerBoxItem
{
    Q_OBJECT
public:
    // The most kinds on a line; a narrower row puts fewer on each line.
    enum { UnitsPerLine = 3 };
    // The painted name: where it starts and how wide it may be before it is elided.
    enum { NameLeft = 18, NameWidth = 82 };
    explicit CAlarmChnlDefinedUint(const QString &chlId);
    void setAlarmEnable(DeviceAlarmEnable *record);
    void refreshAlarmEnable(DeviceAlarmEnable *record);
    // The choice of that alarm type alone takes the record's value.
    void refreshType(DeviceAlarmEnable *record, int type);
    const QString &chlId() const { return m_chlId; }
    int channelType() const { return m_channelType; }
    int number() const { return m_number; }
    // False for a channel or input beyond the 256 that a device's record holds.
    bool hasEntry() const { return m_number >= 0 && m_number < 256; }
    CAlarmDefinedUnit *unit(int type) const { return m_units.value(type); }
    QList<int> unitTypes() const { return m_order; }
    // The room of its name and of one kind to a line, each kind whole; at its size hint three
    // kinds stand on a line.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // NameWidth grown with the row's font (120 or 144 DPI).
    int nameWidth() const;

signals:
    void definedStatusChanged(QString chlId, int nType, int nTime);

public slots:
    void onDefinedStatusChanged(int nType, int nTime);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setVideoUnits(DeviceAlarmEnable *record);
    void placeUnits();
    // The width the kinds take at perLine to a line, and the row's width with its margins.
    int unitsWidth(int perLine) const;
    int rowWidth(int perLine) const;
    // As many kinds to a line as a row `width` wide holds whole, and the row as high as its lines.
    void arrangeUnits(int width);

    QMap<int, CAlarmDefinedUnit *> m_units;
    QList<int> m_order;
    QString m_chlId;
    int m_channelType = 0;
    int m_number = 0;
    int m_perLine = 0;
    int m_leastHeight = 0;
};

class CAlarmDefineDrawer : public CDrawerBox
{
    Q_OBJECT
public:
    CAlarmDefineDrawer(CAlarmLinkPanel *linkPanel, QWidget *parent);
    QVBoxLayout *boxLayout() const { return m_layout; }

public slots:
    void setCurrentItem(CDrawerBoxItem *pItem) override;

private:
    CAlarmLinkPanel *m_linkPanel;
};

class CAlarmDefinedPanel : public QScrollArea
{
    Q_OBJECT
public:
    explicit CAlarmDefinedPanel(QWidget *parent = nullptr);
    ~CAlarmDefinedPanel() override;

    void showDevice(const QString &deviceId, DeviceAlarmEnable *record);
    void refreshDevice(const QString &deviceId, DeviceAlarmEnable *record);
    // The rows of the device on show take the record's values of that alarm type; the other
    // choices, the pressed row and the linkage editor stay as they are.
    void refreshType(const QString &deviceId, DeviceAlarmEnable *record, int type);
    CAlarmChnlDefinedUint *findItem(const QString &chlId) const { return m_rows.value(chlId); }
    CAlarmDefineDrawer *drawer() const { return m_drawer; }
    CAlarmLinkPanel *linkPanel() const { return m_linkPanel; }
    QString deviceId() const { return m_deviceId; }
    QList<CAlarmChnlDefinedUint *> rows() const;

signals:
    void configureChanged(int type);
    void definedStatusChanged(QString chlId, int nType, int nTime);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CAlarmLinkPanel *m_linkPanel;
    CAlarmDefineDrawer *m_drawer;
    QMap<QString, CAlarmChnlDefinedUint *> m_rows;
    QList<CAlarmChnlDefinedUint *> m_order;
    QString m_deviceId;
};
