// The program's message box: Spanish buttons and the answer of each, Esc as the harmless
// choice, text shown as it is, and a long text that scrolls inside a box that fits the screen.

#include "support/Screenshot.h"
#include "widgets/MessageBox.h"
#include "widgets/ScreenRoom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

// The texts keep their & mnemonics and come in whatever order the button box lists them, so a
// caller that compares them sorts both sides first.
QStringList captions(const MessageDialog &d)
{
    QStringList out;
    for (QAbstractButton *b : d.Botones->buttons())
        out << b->text();
    return out;
}

} // namespace

TEST(MessageDialog, ButtonsAnswersAndEscape)
{
    struct Case {
        // The cases cover both halves of the Esc rule: with a Cancel button Esc answers Cancel,
        // with only Yes and No it answers No, and with a single Ok it can only answer Ok.
        data::Buttons buttons;
        QStringList captions;
        data::Answer escape;
    } cases[] = {
        {data::Buttons::Ok, {"&Aceptar"}, data::Answer::Ok},
        {data::Buttons::OkCancel, {"&Aceptar", "&Cancelar"}, data::Answer::Cancel},
        {data::Buttons::YesNo, {"&Sí", "&No"}, data::Answer::No},
        {data::Buttons::YesNoCancel, {"&Sí", "&No", "&Cancelar"}, data::Answer::Cancel},
    };
    for (const Case &c : cases) {
        MessageDialog d(data::MessageKind::Question, "Confirmación", "¿ Desea continuar ?", c.buttons);
        QStringList shown = captions(d);
        shown.sort();
        QStringList expected = c.captions;
        expected.sort();
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(d.windowTitle(), "Confirmación");
        // Esc answers the harmless choice; each button its own.
        QTimer::singleShot(0, &d, [&d] {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&d, &esc);
        });
        // exec() blocks in its own event loop, so the key had to be queued beforehand; the zero
        // timer fires once that loop runs. Without it the test would wait here for a user.
        d.exec();
        EXPECT_EQ(d.answer(), c.escape);
        // A click ends a dialog, so each button is tried on a fresh one; d, already answered, only
        // lends its list of buttons.
        for (QAbstractButton *b : d.Botones->buttons()) {
            MessageDialog again(data::MessageKind::Question, "Confirmación", "¿ Desea continuar ?", c.buttons);
            const QString text = b->text();
            QTimer::singleShot(0, &again, [&again, text] {
                for (QAbstractButton *x : again.Botones->buttons())
                    if (x->text() == text)
                        x->click();
            });
            again.exec();
            // Cancel is what remains: the cases hold four different captions and the other three
            // are named here.
            const data::Answer expectedAnswer = text == "&Sí"        ? data::Answer::Yes
                                                : text == "&No"      ? data::Answer::No
                                                : text == "&Aceptar" ? data::Answer::Ok
                                                                     : data::Answer::Cancel;
            EXPECT_EQ(again.answer(), expectedAnswer) << text.toStdString();
        }
    }
    MessageDialog yes(data::MessageKind::Question, "Confirmación", "?", data::Buttons::YesNo);
    QTimer::singleShot(0, &yes, &MessageDialog::agree);
    yes.exec();
    EXPECT_EQ(yes.answer(), data::Answer::Yes);
}

TEST(MessageDialog, ALongTextScrollsInsideABoxThatFitsTheScreen)
{
    QStringList lines{"Avisos de la importación del fichero:"};
    for (int i = 1; i <= 120; ++i)
        lines << QStringLiteral("El capítulo «%1» no suma el precio que el fichero le da (fichero 1.234,56, importado 1.210,00)").arg(i);
    MessageDialog d(data::MessageKind::Warning, "Aviso", lines.join('\n'), data::Buttons::Ok);
    d.show();
    // show() leaves layout work pending; the sizes below are only worth measuring once those
    // events have run.
    QApplication::processEvents();
    const QSize room = ScreenRoom(&d);
    // The frame's height includes what the window manager draws around the box, while height() and
    // width() below are the contents alone.
    EXPECT_LE(d.frameGeometry().height(), 768);
    EXPECT_LE(d.height(), room.height());
    EXPECT_LE(d.width(), room.width());
    EXPECT_GT(d.Desplaza->verticalScrollBar()->maximum(), 0) << "the text scrolls";
    QPushButton *ok = d.Botones->button(QDialogButtonBox::Ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->isVisible());
    // The button's bottom edge in the dialog's coordinates: a button 30 high placed at y 700 gives
    // 730, which must not pass the dialog's height.
    EXPECT_LE(ok->mapTo(&d, QPoint(0, ok->height())).y(), d.height()) << "Aceptar stays in reach";
    bvtest::Screenshot(d, QStringLiteral("message_dialog_long"));

    // A short text needs no scrolling, and markup is shown as typed, never run.
    MessageDialog s(data::MessageKind::Error, "Error de Datos", "El cliente <b>Pérez & Hijos</b> no existe", data::Buttons::Ok);
    s.show();
    QApplication::processEvents();
    EXPECT_EQ(s.Desplaza->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(s.Texto->textFormat(), Qt::PlainText);
    // text() returns the source string under any format, so the format check above is what proves
    // that the tags show literally.
    EXPECT_EQ(s.Texto->text(), "El cliente <b>Pérez & Hijos</b> no existe");
    bvtest::Screenshot(s, QStringLiteral("message_dialog_short"));
}
