#pragma once
// Dialog that takes a picture file as a map source: path, name and description; OK copies
// the picture into the maps folder.
#include <QDialog>

class Ui_CEditMapSources;

class CEditMapSources : public QDialog
{
    Q_OBJECT
public:
    explicit CEditMapSources(QWidget *parent = nullptr);
    ~CEditMapSources() override;

    QString picturePath() const { return m_picturePath; }
    QString pictureName() const { return m_pictureName; }
    QString pictureDesc() const { return m_pictureDesc; }
    Ui_CEditMapSources *form() const { return m_form; }

public slots:
    void on_ok_clicked();
    void on_cancel_clicked();
    void on_browse_clicked();

private:
    QString m_picturePath;
    QString m_pictureName;
    QString m_pictureDesc;
    Ui_CEditMapSources *m_form;
};
