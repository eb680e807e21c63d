#include "clogindlg.h"
#include "skinlook.h"
#include "ui_clogindlg.h"

#include "cclient.h"
#include "cerrormessager.h"
#include "cinitlanguage.h"
#include "cinisettings.h"
#include "clanguagedlg.h"
#include "doubleclickguard.h"
#include "ctourplanmonitor.h"
#include "ctitlebar.h"
#include "cuserlist.h"
#include "localsettings.h"
#include "modalseam.h"
#include "passwordcipher.h"
#include "savedfile.h"
#include "savedlogins.h"
#include "skincolors.h"
#include "textroom.h"

#include <QFile>
#include <QMouseEvent>

namespace {
QString translate(const char *key)
{
    return CInitLanguage::instance()->translate(QLatin1String(key));
}

// Transparent and borderless, without the skin's button padding (the icon keeps its size); the
// text dimmed, in the skin's full text colour under the cursor.
QString buttonStyle()
{
    return QStringLiteral(
               "QToolButton { background: transparent; border: none; padding: 0px; color: %1; }"
               "QToolButton:hover { color: %2; }")
        .arg(skinVariableColor(QStringLiteral("$muted"), Qt::gray).name(),
             skinVariableColor(QStringLiteral("#Text"), Qt::black).name());
}

// The password of a saved login, or empty when the stored text is refused.
QString savedPassword(const QString &cipherText)
{
    QString password;
    if (!decryptPasswordText(cipherText, &password))
        password.clear();
    return password;
}
} // namespace

CLoginDlg::CLoginDlg(QWidget *parent)
    : QDialog(parent), ui(new Ui::LoginDlg)
{
    ui->setupUi(this);

    connect(ui->loginBtn, &QPushButton::clicked, this, &CLoginDlg::onLoginClicked);
    // A double-click logs in once.
    DoubleClickGuard::install(ui->loginBtn);
    connect(ui->cancelBtn, &QToolButton::clicked, this, &CLoginDlg::onCancelClicked);
    connect(ui->saveCB, &QCheckBox::stateChanged, this, &CLoginDlg::onSaveCBClicked);
    connect(ui->autoCB, &QCheckBox::stateChanged, this, &CLoginDlg::onAutoLoginClicked);
    connect(ui->languageBtn, &QToolButton::clicked, this, &CLoginDlg::onLanguageClicked);
    connect(ui->userBtn, &QToolButton::clicked, this, &CLoginDlg::onUserListClicked);

    CInitLanguage *lang = CInitLanguage::instance();
    setWindowTitle(translate("Top.Client"));
    // Hint and typed text start at the same place, four spaces in from the edit's edge.
    ui->usernameLE->setPlaceholderText(translate("Login.Username"));
    ui->passwordLE->setPlaceholderText(translate("Login.Password"));
    ui->servaddrLE->setPlaceholderText(translate("Login.ServerIp"));
    ui->portLE->setPlaceholderText(translate("Login.ServerPort"));
    for (QLineEdit *edit : {ui->usernameLE, ui->passwordLE, ui->servaddrLE, ui->portLE}) {
        edit->ensurePolished();
        edit->setTextMargins(edit->fontMetrics().horizontalAdvance(QStringLiteral("    ")), 0, 0, 0);
    }
    ui->loginBtn->setText(translate("Login.OK"));
    ui->saveCB->setText(translate("Login.Save"));
    ui->autoCB->setText(translate("Login.AutoLogin"));
    ui->label->setPixmap(QPixmap(lang->skinPath() + QStringLiteral("/icon/logos.png")));
    // The word beside the logo in the language shown, capitals where the language has them.
    ui->logowordLB->setText(translate("Top.Client").toUpper());

    m_bDragging = false;
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint);

    // The close mark of the title bars, not a larger one of its own.
    CTitleBar::dressAsCloseButton(ui->cancelBtn);
    ui->languageBtn->setText(translate("LocalSet.Language"));
    ui->languageBtn->setIcon(QIcon(QStringLiteral(":/release/skin/Pellmark/icon/OutputMode.png")));
    ui->languageBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ui->languageBtn->setStyleSheet(buttonStyle());
    ui->userBtn->setToolTip(translate("LocalSet.UserList"));
    ui->userBtn->setIconSize(QSize(30, 30));
    ui->userBtn->setIcon(QIcon(QStringLiteral(":/release/skin/Pellmark/icon/userList.png")));
    ui->userBtn->setStyleSheet(buttonStyle());
    // The address field and its list button together as wide as the fields below, so that the
    // four rows line up.
    ui->userBtn->setFixedSize(ui->userBtn->minimumSize());
    ui->servaddrLE->setFixedWidth(ui->portLE->maximumWidth() - ui->userBtn->width()
                                  - qMax(0, ui->servaddrRow->spacing()));

    // The key of the saved passwords is a setting; main deciphers the automatic login after
    // this dialog is built, so it is loaded here.
    PasswordCipher::loadKeySetting(lang->appPath() + QStringLiteral("/Config.ini"));
    loadLastLogin();
}

CLoginDlg::~CLoginDlg()
{
    delete ui;
}

void CLoginDlg::fillFields(const SavedLogin &login)
{
    ui->servaddrLE->setText(login.serverIP);
    ui->portLE->setText(login.serverPort);
    ui->usernameLE->setText(login.userName);
    ui->saveCB->setChecked(login.check);
    ui->autoCB->setChecked(login.autoLogin);
}

void CLoginDlg::loadLastLogin()
{
    const SavedLogins saved(CInitLanguage::instance()->appPath());
    SavedLogin last = saved.configLogin();
    const bool haveLast = !last.serverIP.isEmpty() || saved.lastLogin(&last);
    if (haveLast) {
        fillFields(last);
        if (ui->saveCB->isChecked()) {
            m_savedPassword = savedPassword(last.password);
            ui->passwordLE->setText(m_savedPassword);
        }
    }
    QFont font(QStringLiteral("Agency FB"), 12);
    font.setBold(true);
    font.setItalic(false);
    for (QLineEdit *edit : {ui->servaddrLE, ui->portLE, ui->usernameLE, ui->passwordLE}) {
        edit->setFont(font);
        keepHintDimmed(edit);
    }
}

void CLoginDlg::selectSavedLogin(int index)
{
    if (index < 0)
        return;
    const SavedLogin entry = SavedLogins(CInitLanguage::instance()->appPath()).readEntry(index);
    fillFields(entry);
    if (ui->saveCB->isChecked()) {
        m_savedPassword = savedPassword(entry.password);
        ui->passwordLE->setText(m_savedPassword);
    } else if (!m_savedPassword.isEmpty() && ui->passwordLE->text() == m_savedPassword) {
        // Another login's saved password is not sent to this one's server; a typed one stays.
        ui->passwordLE->clear();
        m_savedPassword.clear();
    }
}

QString CLoginDlg::loginErrorKey(int result)
{
    switch (result) {
    case -2: return QStringLiteral(LANGKEY("Tip.LoginServer timeout."));
    case -3: return QStringLiteral(LANGKEY("Tip.User no find."));
    case -4: return QStringLiteral(LANGKEY("Tip.User password error."));
    case -5: return QStringLiteral(LANGKEY("Tip.User has logined."));
    case -6: return QStringLiteral(LANGKEY("Tip.Can't connect the server,check the ip address and port!"));
    case -7: return QStringLiteral(LANGKEY("Tip.Get group permissions list time out"));
    case -8: return QStringLiteral(LANGKEY("Tip.Get group permissions info time out"));
    case -9: return QStringLiteral(LANGKEY("Tip.File parsing failed,check whether the version is matching please"));
    case -10: return QStringLiteral(LANGKEY("Tip.User has no permissions"));
    case -11: return QStringLiteral(LANGKEY("Tip.Invalid user ID!"));
    case -12: return QStringLiteral(LANGKEY("Tip.Connection has some abnormals"));
    case -13: return QStringLiteral(LANGKEY("Tip.User has locked."));
    case -14: return QStringLiteral(LANGKEY("Tip.Account is not activated!"));
    case -15: return QStringLiteral(LANGKEY("Tip.Get monitor scheme failed"));
    case -506: return QStringLiteral(LANGKEY("Tip.Change CMS"));
    default: return QString();
    }
}

QString CLoginDlg::loginErrorText(int result)
{
    CInitLanguage *lang = CInitLanguage::instance();
    const QString key = loginErrorKey(result);
    if (!key.isEmpty())
        return lang->translate(key);
    // Any other code is named, with the SDK's own text for it where "errors.ini" has one: a
    // lost link is no account that wants activating.
    const QString failed = lang->translate(QStringLiteral(LANGKEY("Tip.Login failed")));
    const QString number = QString::number(result);
    const QString known = CErrorMessager::instance()->errorText(result);
    if (known == number)
        return QStringLiteral("%1 (%2)").arg(failed, number);
    return QStringLiteral("%1: %2 (%3)").arg(failed, lang->translate(known), number);
}

void CLoginDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_shownAt = pos();
    m_placing = true;
}

void CLoginDlg::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // A window manager that frames this borderless window can leave the position known here at
    // its frame's corner while the window stands where it was placed: a box over the dialog, or
    // a drag of it, would then start from the screen's corner. Placed again once it is active,
    // the position known here is the one on the screen.
    if (event->type() == QEvent::ActivationChange && m_placing && isActiveWindow()) {
        m_placing = false;
        if (pos() != m_shownAt)
            move(m_shownAt);
    }
}

void CLoginDlg::warn(const QString &textKey)
{
    warnText(CInitLanguage::instance()->translate(textKey));
}

void CLoginDlg::warnText(const QString &text)
{
    // Over the dialog where it is shown; before it shows (the automatic login) in the screen's
    // middle, not over the corner a window never shown is known at.
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::instance()->translate(QStringLiteral("System.Prompt")),
                          text, QMessageBox::Ok, isVisible() ? this : nullptr);
}

int CLoginDlg::login(QString address, QString port, QString user, QString password)
{
    const struct { const QString &field; int code; const char *key; } required[] = {
        {address, -16, LANGKEY("Tip.LoginDlg.Empty Host address.")},
        {port, -17, LANGKEY("Tip.LoginDlg.Empty Port.")},
        {user, -18, LANGKEY("Tip.LoginDlg.Empty User Name.")},
        {password, -19, LANGKEY("Tip.LoginDlg.Empty Password.")},
    };
    for (const auto &r : required) {
        if (r.field.isEmpty()) {
            warn(QLatin1String(r.key));
            return r.code;
        }
    }

    // A port no server can have is refused here, as the decoder's remote ports are: the SDK
    // would be handed 0 or a number cut to 16 bits.
    bool portRead = false;
    const qulonglong portNumber = port.toULongLong(&portRead);
    if (!portRead || portNumber < 1 || portNumber > 65535) {
        warn(QStringLiteral(LANGKEY("Tip.The port must be from 1 to 65535!")));
        return BadPort;
    }

    // The address is logged in, kept and saved without the spaces around it, so that the
    // saved login works again and matches its own entry (older files may hold spaces).
    address = address.trimmed();
    CClient *client = CClient::instance();
    const int result = client->login(address, port, user, password);
    if (result < 0) {
        warnText(loginErrorText(result));
        return result;
    }

    LocalSettings &settings = client->localSettings();
    settings.ServerIP = address;
    settings.ServerPort = ui->portLE->text();
    settings.UserName = user;
    settings.Password = password;
    client->shareServerLogin();

    const SavedLogins saved(CInitLanguage::instance()->appPath());
    // The scheduled tours are kept under the login's user and address: an address saved with
    // spaces around it (older files) keeps its tours under the trimmed one.
    const SavedLogin previous = saved.configLogin();
    bool passwordTooLong = false;
    QStringList unsaved;
    // "UserConfig.ini" is written first, then "Config.ini".
    if (ui->saveCB->isChecked()) {
        SavedLogin entry;
        entry.userName = user;
        entry.check = true;
        entry.autoLogin = ui->autoCB->isChecked();
        entry.serverIP = address;
        entry.serverPort = ui->portLE->text();
        entry.password = encryptPasswordText(password);
        if (!saved.rememberLogin(address, entry))
            unsaved << saved.userConfigPath();
        bool ok = false;
        entry.password = encryptPasswordText(password, &ok);
        passwordTooLong = !ok;
        if (!saved.writeConfigLogin(entry))
            unsaved << saved.configPath();
    } else {
        if (!saved.forgetServer(address, ui->portLE->text()))
            unsaved << saved.userConfigPath();
        if (!saved.clearConfigLogin())
            unsaved << saved.configPath();
    }
    const QString previousPlans = CTourPlanMonitor::olderPlanFilePath(previous.userName, previous.serverIP);
    const QString plans = CTourPlanMonitor::olderPlanFilePath(user, address);
    if (previous.serverIP != address && previous.serverIP.trimmed() == address && previous.userName == user
        && plans != previousPlans && !QFile::exists(plans))
        QFile::rename(previousPlans, plans);
    // A tick of the automatic login that Config.ini did not take is not kept in memory, where
    // the next save of the local settings would write it unasked. One it took is the file's
    // value the local settings' next save compares with (it writes only what changed).
    if (unsaved.contains(saved.configPath()))
        settings.AutoLogin = saved.configLogin().autoLogin;
    else
        settings.rereadKeys(CInitLanguage::instance()->appPath(), {QStringLiteral("Login_Info/AutoLogin")});
    if (passwordTooLong)
        warn(QStringLiteral(LANGKEY("Tip.Password too long to save")));
    // Logged in all the same; the operator learns which file kept its old login.
    if (!unsaved.isEmpty()) {
        QStringList texts;
        for (const QString &path : qAsConst(unsaved))
            texts << SavedFile::failureText(path);
        warnText(texts.join(QLatin1Char('\n')));
    }
    return result;
}

void CLoginDlg::onLoginClicked()
{
    setCursor(Qt::WaitCursor);
    const int result = login(ui->servaddrLE->text().trimmed(), ui->portLE->text(),
                             ui->usernameLE->text(), ui->passwordLE->text());
    if (result >= 0)
        accept();
    setCursor(Qt::ArrowCursor);
}

void CLoginDlg::onCancelClicked()
{
    reject();
}

void CLoginDlg::onSaveCBClicked(int nCheck)
{
    if (nCheck == Qt::Unchecked)
        ui->autoCB->setChecked(false);
}

void CLoginDlg::onAutoLoginClicked(int bCheck)
{
    const bool checked = bCheck == Qt::Checked;
    if (checked)
        ui->saveCB->setChecked(true);
    CClient::instance()->localSettings().AutoLogin = checked;
}

void CLoginDlg::onLanguageClicked()
{
    // Applying another language ends every event loop and starts the program again.
    CLanguageDlg dlg(nullptr);
    dlg.setWindowFlags(Qt::WindowStaysOnTopHint | Qt::Window | Qt::WindowTitleHint
                       | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    dlg.setWindowTitle(translate("LocalSet.Language"));
    dlg.setFixedSize(fontScaled(&dlg, 200), fontScaled(&dlg, 120));
    ModalSeam::exec(&dlg);
}

void CLoginDlg::onUserListClicked()
{
    CUserList list(ui->servaddrLE->text());
    list.setWindowFlags(Qt::WindowStaysOnTopHint | Qt::Window | Qt::WindowTitleHint
                        | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    list.setWindowTitle(translate("LocalSet.UserList"));
    list.setFixedSize(fontScaled(&list, 370), fontScaled(&list, 250));
    if (ModalSeam::exec(&list) == QDialog::Accepted)
        selectSavedLogin(list.selectedIndex());
}

void CLoginDlg::mousePressEvent(QMouseEvent *event)
{
    if (event->pos().y() > dragStripHeight())
        return;
    m_bDragging = true;
    m_ptPressGlobal = event->globalPos();
    m_ptWindowPos = pos();
}

void CLoginDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (m_bDragging)
        move(m_ptWindowPos + event->globalPos() - m_ptPressGlobal);
}

void CLoginDlg::mouseReleaseEvent(QMouseEvent *event)
{
    m_bDragging = false;
    m_ptPressGlobal = QPoint(0, 0);
    QDialog::mouseReleaseEvent(event);
}
