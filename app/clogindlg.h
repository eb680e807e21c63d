#pragma once
// The login window: server address and port, user name and password, saved logins, automatic
// login at the next start, and the language chooser. `login` is the one way into the server.
#include <QDialog>
#include <QPoint>

struct SavedLogin;
namespace Ui { class LoginDlg; }

class CLoginDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CLoginDlg(QWidget *parent = nullptr);
    ~CLoginDlg() override;

    // Logs in through CClient. 0 or more on success; negative codes: -16 to -19 for an empty
    // address, port, user name or password, BadPort, else the login's own code. Every failure is shown
    // in a message box. A success is kept in the local settings and, depending on the
    // save-password box, saved in or removed from "Config.ini" and "UserConfig.ini".
    int login(QString address, QString port, QString user, QString password);
    // The result for a port that is not a whole number from 1 to 65535.
    static const int BadPort = -20;

    // Fills the fields from entry `index` of "UserConfig.ini"; nothing for a negative index.
    void selectSavedLogin(int index);

    // The text key shown for a failed login's result.
    static QString loginErrorKey(int result);

    // The number of pixels from the top in which a press starts dragging the window.
    int dragStripHeight() const { return height() * 17 / 100; }
    bool isDragging() const { return m_bDragging; }

public slots:
    void onLoginClicked();
    void onCancelClicked();
    void onSaveCBClicked(int nCheck);
    void onAutoLoginClicked(int bCheck);
    void onLanguageClicked();
    void onUserListClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void loadLastLogin();
    void fillFields(const SavedLogin &login);
    void warn(const QString &textKey);

    Ui::LoginDlg *ui;
    bool m_bDragging = false;
    // The password a saved login put into the field (not typed by the operator).
    QString m_savedPassword;
    QPoint m_ptPressGlobal;
    QPoint m_ptWindowPos;
    // Where the dialog was placed as it was shown, until the window manager has taken it.
    QPoint m_shownAt;
    bool m_placing = false;
};
