#pragma once
// Help topics from "help.xml" in the current language (English as fallback), with the choice
// whether the box comes up by itself when the TV wall page is opened.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QListWidget;
class QTextEdit;
namespace Ui {
class CHelpBox;
}

class CHelpBox : public QDialog
{
    Q_OBJECT
public:
    explicit CHelpBox(QWidget *parent = nullptr);
    ~CHelpBox() override;

public slots:
    void onListItemChanged(int nIndex);
    void onAutoShowHelpClicked(int bCheck);
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool readHelp(const QString &path);
    void saveChoice();

    Ui::CHelpBox *ui;
    QCheckBox *m_autoShow = nullptr;
    QStringList m_contents;
    QTextEdit *m_text = nullptr;
    QListWidget *m_list = nullptr;
    bool m_closing = false;
    // The value Config.ini held when the box was shown, or the one written since; memory goes
    // back to it when the choice cannot be written.
    bool m_fileAutoShow = false;
    bool m_fileRead = false;
};
