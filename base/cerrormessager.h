#pragma once
// Puts up message boxes and the texts of numbered errors ("errors.ini") on the GUI thread,
// whichever thread asks.
#include <QObject>
#include <QString>

class CIniSettings;

class CErrorMessager : public QObject
{
    Q_OBJECT
public:
    // Box types: 0 information, 1 warning, 2 critical, 3 question; others information.
    static CErrorMessager *instance();
    static void release();
    ~CErrorMessager() override;

    void showMessageBox(const QString &title, const QString &text, int type = 0);
    void showError(int nErrorNo);

    // The text for an error number: the "errors.ini" entry, or the number itself.
    QString errorText(int nErrorNo) const;

signals:
    void sig_showMessageBox(const QString &title, const QString &text, int type = 0);
    void sig_showError(int nErrorNo);

public slots:
    void onShowMessageBox(const QString &title, const QString &text, int type = 0);
    void onShowError(int nErrorNo);

private:
    CErrorMessager();
    CIniSettings *m_errors = nullptr;
};
