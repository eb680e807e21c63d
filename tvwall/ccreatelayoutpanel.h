#pragma once
// Composes a camera layout for the TV wall: a name and a table of channels dropped from the
// organisation tree (channels, or devices shown as their single channel).
#include <QFrame>

namespace Ui {
class CCreateLayoutPanel;
}

class CCreateLayoutPanel : public QFrame
{
    Q_OBJECT
public:
    explicit CCreateLayoutPanel(QWidget *parent = nullptr);
    ~CCreateLayoutPanel() override;

    virtual QStringList mimeTypes() const;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void appendRow(const QString &device, const QString &channel, const QString &channelId);

    Ui::CCreateLayoutPanel *ui;
};
