#pragma once
#include <QWidget>

// The live display box: the split grid of live windows (filled in by the live view).
class CDisplayBox : public QWidget
{
    Q_OBJECT
public:
    explicit CDisplayBox(QWidget *parent = nullptr);
    ~CDisplayBox() override;

    // Number of video windows in use (the split count).
    int wndCount() const { return m_wndCount; }
    void setSplitCount(int count) { m_wndCount = count; }

    void setCompactMode(bool compact) { m_compact = compact; }
    bool isCompactMode() const { return m_compact; }

public slots:
    // Toggles the split tool bar as a frameless stay-on-top window at the bottom centre.
    void showToolBarFloating();

private:
    int m_wndCount = 16;
    bool m_compact = false;
    bool m_toolBarFloating = false;
    QWidget *m_toolBar = nullptr;
};
