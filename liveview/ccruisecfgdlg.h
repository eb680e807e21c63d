#pragma once
// Modal editor of the PTZ cruises of the camera in one play window. Every change is written
// into the client's cruise document and sent to the camera at once (codes 19 to 21).
#include <QDialog>
#include <QModelIndex>

class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QSpinBox;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class CDialogTitle;
class CListWidget;
class CruiseItem;
class XMLCruiseConfig;
class CPtzLists;

class CCruiseCfgDlg : public QDialog
{
    Q_OBJECT
public:
    // Item roles of column 0.
    static constexpr int CruiseIdRole = Qt::UserRole;
    static constexpr int AddressRole = Qt::UserRole + 10;
    static constexpr int AddRowRole = Qt::UserRole + 50;

    // lists: the view's preset and cruise lists the editor shows and changes; null takes the
    // live view's.
    CCruiseCfgDlg(void *hWnd, QWidget *parent = nullptr, CPtzLists *lists = nullptr);

    CruiseItem *currentCruise() const { return m_current; }
    CDialogTitle *titleBar() const { return m_title; }

    // The form's widgets.
    QVBoxLayout *m_mainLayout = nullptr;
    QFrame *widget = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QGroupBox *cruises = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    CListWidget *m_cruiseList = nullptr;
    QGroupBox *prePoints = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *label = nullptr;
    QComboBox *comboBox = nullptr;
    QToolButton *m_btnAdd = nullptr;
    QToolButton *m_btnDel = nullptr;
    QLabel *label_2 = nullptr;
    QSpinBox *m_leStayTime = nullptr;
    QToolButton *m_btnMoveUp = nullptr;
    QToolButton *m_btnMoveDown = nullptr;
    QTableWidget *m_prePointList = nullptr;

public slots:
    void newCruise(QModelIndex index);
    void removeCruise(QModelIndex index);
    void initConfig();
    void updateCurrent(QModelIndex index);
    void addPrePoint();
    void removePrePoint();
    void moveUpPoint();
    void moveDownPoint();
    void onOkClicked();
    void onCancelClicked();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void setupUi();
    // Button and table widths from their texts under the font they are shown with.
    void fitToTexts();
    // The window's play record when there is one; the camera is its channel id.
    bool hasRecord() const;
    QString channelId() const;
    // The camera the commands go to: the window's channel while it is still the camera whose
    // cruises are shown, else empty (the change is then refused).
    QString cameraId() const;
    // The highlight back on the current cruise after a close mark that removed nothing.
    // Whether the list shown was read, from the last fetch of the lists for this camera.
    void takeFetchResult();
    void tellListNotRead();
    void appendPointRow(int code, int stay, void *point);
    // The rows again from the facade's document, after it was fetched anew.
    void reloadConfig();
    void swapWith(int offset);

    CDialogTitle *m_title = nullptr;
    CPtzLists *m_lists = nullptr;
    XMLCruiseConfig *m_config = nullptr;
    CruiseItem *m_current = nullptr;
    void *m_hWnd = nullptr;
    // The channel whose cruises the rows show.
    QString m_camera;
    // The refusal of the fetch of that list: 0 when it was read (the rows are the camera's).
    int m_unread = 0;
    bool m_shownOnce = false;
};
