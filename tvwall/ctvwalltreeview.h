#pragma once
// The list of TV-wall devices (decoders and web matrices) of the device registry: add, edit and
// remove through CMatrixDeviceEditDlg, web matrices found on the LAN added as they answer, and
// rows dragged onto the TV wall scene (role 258 id, role 260 kind 2).
#include <QFrame>
#include <QModelIndex>
#include <QPersistentModelIndex>

class CMyFilterTreeView;
class CQvMatrixSearch;
class QAction;
class QPushButton;
class QStandardItem;
class QStandardItemModel;

class CTVWallTreeView : public QFrame
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 2,
        KindRole = Qt::UserRole + 4,
        TitleRole = Qt::UserRole + 300,
        IpRole,
        UserRole_,
        PasswordRole,
        RowRole,
        ColumnRole,
        VenderRole,
    };

    explicit CTVWallTreeView(QWidget *parent);
    ~CTVWallTreeView() override;

    CMyFilterTreeView *list() const { return m_list; }
    QStandardItemModel *model() const { return m_model; }
    QPushButton *addButton() const { return m_addButton; }
    CQvMatrixSearch *search() const { return m_search; }

signals:
    void Sig_MatrixDeviceRemoved(QString id);

public slots:
    void onAddDevice();
    void onDeviceTreeRightClicked(const QModelIndex &index);
    void onMenuTriggered(QAction *action);
    // Adds a web matrix found at an address no device has; a registered web matrix takes the
    // web port it was found on.
    void onQvMatrixSearched(QString ip, int port);
    // The rows follow the registry after a save took another writer's changes: values taken,
    // devices that writer removed gone.
    void followRegistry();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeChildren();
    // Above every id of the list and of the registry, as decimal text, and named by no wall scheme.
    QString newId() const;
    // A fading line telling that the device list file was not written, when saved is false.
    void tellUnsavedList(bool saved);
    void appendItem(QString id, const QString &title, const QString &ip, const QString &user,
                    const QString &password, int rows, int columns, int vender);
    static void setItemValues(QStandardItem *item, const QString &title, const QString &ip, const QString &user,
                              const QString &password, int rows, int columns, int vender);
    QStandardItem *rememberedItem() const;
    QStandardItem *itemOf(const QString &id) const;
    void editRemembered();
    void removeRemembered();

    QWidget *m_page;
    CQvMatrixSearch *m_search;
    CMyFilterTreeView *m_list;
    QStandardItemModel *m_model;
    QPushButton *m_addButton;
    // Persistent: rows go when another writer's removal is followed while a menu stands.
    QPersistentModelIndex m_remembered;
};
