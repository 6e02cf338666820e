#pragma once
// Data-aware picture of a blob field (JPEG or PNG), scaled to fit with its proportions.

#include "widgets/DBFieldLink.h"

#include <QImage>
#include <QLabel>

class DBImage : public QLabel {
    Q_OBJECT
public:
    explicit DBImage(QWidget *parent = nullptr);

    void SetDataSource(data::Dataset *ds) { m_link->SetDataSource(ds); }
    void SetDataField(const QString &name) { m_link->SetDataField(name); }
    DBFieldLink *Link() const { return m_link; }
    // The picture shown (null when the field is blank or holds no picture we can read).
    const QImage &Picture() const { return m_image; }
    // Stores a picture file's bytes in the field (the dataset goes into edit state).
    // DataError when the bytes are not a picture.
    void LoadPicture(const QByteArray &bytes);
    void ClearPicture();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void showField();
    void showScaled();

    DBFieldLink *m_link;
    QImage m_image;
};
