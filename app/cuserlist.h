#pragma once
// The saved-user list: the server addresses of the saved logins, to pick one or clear them all.
#include <QDialog>
#include <QModelIndex>

class QStandardItemModel;
namespace Ui { class CUserList; }

class CUserList : public QDialog
{
    Q_OBJECT
public:
    // The address is not used: the preselected row follows the last login of "Config.ini".
    explicit CUserList(const QString &serverAddress, QWidget *parent = nullptr);
    ~CUserList() override;

    // The chosen entry number of "UserConfig.ini", -1 when none.
    int selectedIndex() const { return m_selected; }
    QStandardItemModel *model() const { return m_model; }

public slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void on_btnClear_clicked();
    void slotRowDoubleClicked(QModelIndex index);

private:
    int entryOfRow(int row) const;
    // The rows of the saved logins as the files hold them.
    void fillRows();

    int m_selected = -1;
    QStandardItemModel *m_model = nullptr;
    Ui::CUserList *ui;
};
