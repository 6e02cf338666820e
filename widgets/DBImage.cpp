/*
 * Decodes a blob field's bytes into a full-size image that is kept apart from the scaled pixmap on
 * screen, so each resize scales again from the original and the picture does not degrade.
 */
#include "widgets/DBImage.h"

#include <QPixmap>

DBImage::DBImage(QWidget *parent) : QLabel(parent), m_link(new DBFieldLink(this, [this] { showField(); }, [] {}))
{
    setAlignment(Qt::AlignCenter);
    setMinimumSize(16, 16);
}

void DBImage::showField()
{
    data::Field *f = m_link->Field();
    m_image = QImage();
    if (f && !f->isNull())
        m_image.loadFromData(f->asBytes());
    showScaled();
}

void DBImage::showScaled()
{
    if (m_image.isNull()) {
        clear();
        return;
    }
    setPixmap(QPixmap::fromImage(m_image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void DBImage::LoadPicture(const QByteArray &bytes)
{
    // The bytes are decoded into a throwaway image first, so a bad file throws before the dataset
    // goes into edit state or the field is touched.
    QImage probe;
    if (!probe.loadFromData(bytes))
        throw data::DataError(QStringLiteral("El fichero no contiene una imagen válida"));
    if (!m_link->BeginEdit())
        return;
    if (data::Field *f = m_link->Field())
        f->setAsBytes(bytes);
    showField();
}

void DBImage::ClearPicture()
{
    if (!m_link->BeginEdit())
        return;
    if (data::Field *f = m_link->Field())
        f->clear();
    showField();
}

void DBImage::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    showScaled();
}
