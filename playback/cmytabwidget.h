#pragma once
// A tab widget whose tabs are a row of checkable tool buttons above a stack of pages.
#include <QFrame>

class QButtonGroup;
class QStackedWidget;

class CMyTabWidget : public QFrame
{
    Q_OBJECT
public:
    explicit CMyTabWidget(QWidget *parent = nullptr);

    int addTab(QWidget *page, const QString &text);
    void setCurrentIndex(int index);
    int currentIndex() const;
    QButtonGroup *buttonGroup() const { return m_group; }
    QWidget *buttonStrip() const { return m_strip; }

public slots:
    void onSwitchPage(int nId);

private:
    QButtonGroup *m_group = nullptr;
    QWidget *m_strip = nullptr;
    QStackedWidget *m_stack = nullptr;
};

// The fixed-width left panel of the playback window: one tab widget filling it.
class CPlaybackLeftPanel : public QFrame
{
    Q_OBJECT
public:
    explicit CPlaybackLeftPanel(QWidget *parent = nullptr);

    int addTab(const QString &text, QWidget *page);
    void setCurrentIndex(int index);
    CMyTabWidget *tabWidget() const { return m_tabs; }

protected:
    bool event(QEvent *e) override;

private:
    enum { kWidth = 300 };
    CMyTabWidget *m_tabs = nullptr;
};
